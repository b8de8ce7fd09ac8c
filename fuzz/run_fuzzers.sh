#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer and
# runs each for DURATION seconds (default 60), as many at once as there are cores, seeded with the
# test data and fuzz/seeds/TARGET. Fails on any finding: a crash, a sanitizer report, a broken
# property, a timeout, or a memory allowance overrun. Generated inputs stay in a scratch folder; a
# finding is kept there and its path printed, to be saved in tests/data/regressions/ under a name
# that says what it provokes.
#
# usage: fuzz/run_fuzzers.sh [DURATION] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

duration=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(load load_mirror_save header_probe stored_flip exact_flip)

bash .ci/install-packages.sh cmake ninja-build clang libclang-rt-14-dev

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANE_BUILD_FUZZERS=ON -DCORVANE_SANITIZE=address,undefined \
  -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}"

# The scratch folder lives in memory where it can: the probe target writes every input to a file.
keep=${TMPDIR:-/tmp}
scratch_base=$keep
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch_base=/dev/shm
scratch=$(mktemp -d "$scratch_base/corvane-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch

# Allocations are capped well below what the pixel limit of the targets needs to be exceeded, so an
# allocation that escapes the limit is a finding.
fuzz_options=(-max_total_time="$duration" -rss_limit_mb=512 -malloc_limit_mb=64 -timeout=25 -print_final_stats=1)
export ASAN_OPTIONS=quarantine_size_mb=32:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1

# Runs one target to the end; its exit status goes to a file beside its log.
fuzz_one() {
  local target=$1 corpus="$scratch/$1/corpus" findings="$scratch/$1/findings"
  local status=0
  "$build/bin/fuzz_$target" "${fuzz_options[@]}" -artifact_prefix="$findings/" "$corpus" >"$scratch/$target/log" 2>&1 ||
    status=$?
  echo "$status" >"$scratch/$target/status"
}

# Each target fuzzes on a core of its own, as many at a time as there are cores (CORVANE_FUZZ_JOBS).
jobs=${CORVANE_FUZZ_JOBS:-$(nproc)}
for target in "${targets[@]}"; do
  corpus="$scratch/$target/corpus"
  mkdir -p "$corpus" "$scratch/$target/findings"
  find tests/data -type f -name '*.bmp' -exec cp -t "$corpus" {} +
  [ -d tests/data/regressions ] && find tests/data/regressions -type f ! -name '*.md' -exec cp -t "$corpus" {} +
  [ -d "fuzz/seeds/$target" ] && cp -t "$corpus" fuzz/seeds/"$target"/*
  echo "--- fuzz_$target for ${duration}s, seeded with $(find "$corpus" -type f | wc -l) files"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  fuzz_one "$target" &
done
wait

summary=()
total_executions=0
failed=0
for target in "${targets[@]}"; do
  corpus="$scratch/$target/corpus"
  findings="$scratch/$target/findings"
  log="$scratch/$target/log"
  status=$(cat "$scratch/$target/status" 2>/dev/null || echo "no status")
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  coverage=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1 || true)
  total_executions=$((total_executions + ${executions:-0}))
  summary+=("fuzz_$target: ${executions:-?} executions, ${coverage:-no coverage line}, corpus $(find "$corpus" -type f | wc -l) files")
  if [ "$status" != 0 ] || [ -n "$(ls -A "$findings")" ]; then
    failed=1
    echo "fuzz_$target FAILED (exit $status); last lines of its log:"
    tail -n 60 "$log"
    for finding in "$findings"/*; do
      [ -e "$finding" ] || continue
      kept="$keep/corvane-finding-$target-$(basename "$finding")"
      cp "$finding" "$kept"
      echo "finding kept as $kept: reproduce with $build/bin/fuzz_$target $kept"
    done
  fi
done

echo "--- fuzzing summary"
printf '%s\n' "${summary[@]}"
echo "total: $total_executions executions"
exit "$failed"
