#!/usr/bin/env python3
"""Prints every way the flip of stored rows can take, side by side with the safe copy, for each
depth and direction, from flip_ways_benchmarks run on this machine: the median wall time of each
way over the rounds, its ratio to the safe copy's, and whether each faster way wins against the
plain one it stands in for by more than the noise: its rounds lower than the plain way's by a
one-sided rank-sum test at the 1 % level (the chance that the plain way's rounds would fall that
far above by chance, given in brackets). The benchmark interleaves the ways in random order, so a
load that comes and goes weighs on all of them alike.

  bench/flip_ways.py [--rounds 15] [--side 4096] [--benchmark build/bin/flip_ways_benchmarks]

Ways: copy (the safe copy), gathered (rows that need no change, top to bottom: one read and one
gathered write per block), block (the block loop, positioned reads and writes), block-stream (the
block loop through the stream's buffer), pieces (rows in four pieces each)."""
import argparse
import collections
import json
import math
import os
import statistics
import subprocess

WAYS = ("copy", "gathered", "block", "block-stream", "pieces")
# A faster way and the plain way it must beat to be kept.
CONTESTS = (("gathered", "block"), ("block", "block-stream"))


def run(benchmark, rounds, side):
    environment = dict(os.environ, BENCH_SIDE=str(side))
    output = subprocess.run([benchmark, f"--benchmark_repetitions={rounds}",
                             "--benchmark_enable_random_interleaving=true", "--benchmark_format=json",
                             "--benchmark_min_time=0.05"],
                            env=environment, check=True, capture_output=True, text=True).stdout
    times = collections.defaultdict(list)
    for entry in json.loads(output)["benchmarks"]:
        if entry.get("run_type") != "iteration" or entry.get("error_occurred"):
            continue
        _, depth, direction, way = entry["run_name"].split("/")[:4]
        times[(int(depth), direction, way)].append(entry["real_time"])
    return times


def chance_not_faster(fast, plain):
    """One-sided rank-sum (Mann-Whitney) test, normal approximation with ties averaged: the chance of
    rounds this much lower if both ways took the same time."""
    ranked = sorted([(value, 0) for value in fast] + [(value, 1) for value in plain])
    ranks = [0.0] * len(ranked)
    start = 0
    while start < len(ranked):
        end = start
        while end + 1 < len(ranked) and ranked[end + 1][0] == ranked[start][0]:
            end += 1
        for index in range(start, end + 1):
            ranks[index] = (start + end) / 2 + 1
        start = end + 1
    fast_rank_sum = sum(rank for rank, (_, side) in zip(ranks, ranked) if side == 0)
    count_fast, count_plain = len(fast), len(plain)
    u = fast_rank_sum - count_fast * (count_fast + 1) / 2
    mean = count_fast * count_plain / 2
    spread = math.sqrt(count_fast * count_plain * (count_fast + count_plain + 1) / 12)
    return 0.5 * (1 + math.erf((u - mean) / spread / math.sqrt(2)))


def verdict(times, depth, direction, faster, plain):
    if (depth, direction, faster) not in times:
        return "-"
    chance = chance_not_faster(times[(depth, direction, faster)], times[(depth, direction, plain)])
    return f"{'wins' if chance < 0.01 else 'no'} ({chance:.3f})"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--side", type=int, default=4096)
    parser.add_argument("--benchmark", default="build/bin/flip_ways_benchmarks")
    arguments = parser.parse_args()
    times = run(arguments.benchmark, arguments.rounds, arguments.side)
    print(f"{arguments.side} x {arguments.side}, medians of {arguments.rounds} rounds, ms (x the safe copy)")
    print("| depth | direction | " + " | ".join(WAYS) + " | " +
          " | ".join(f"{faster} over {plain}" for faster, plain in CONTESTS) + " |")
    print("|---|---|" + "---:|" * len(WAYS) + "---|" * len(CONTESTS))
    for depth, direction in sorted({(depth, direction) for depth, direction, _ in times},
                                   key=lambda key: (key[0], key[1] != "vertical")):
        copy = statistics.median(times[(depth, direction, "copy")])
        cells = []
        for way in WAYS:
            samples = times.get((depth, direction, way))
            cells.append(f"{statistics.median(samples):.1f} ({statistics.median(samples) / copy:.2f})"
                         if samples else "-")
        verdicts = [verdict(times, depth, direction, faster, plain) for faster, plain in CONTESTS]
        print(f"| {depth} | {direction} | " + " | ".join(cells) + " | " + " | ".join(verdicts) + " |")


if __name__ == "__main__":
    main()
