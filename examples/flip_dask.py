#!/usr/bin/env python3
"""The same flip_one as flip_folder.py, mapped over a folder's files by Dask: on a local cluster of
worker processes, or on the workers of an existing cluster (--scheduler), for folders that outgrow
one machine. The workers must see the files at the same paths (a shared file system) and have
corvanebmpflip installed.

    flip_dask.py [--horizontal] [--scheduler ADDRESS] [--workers N] SOURCE_DIR TARGET_DIR

Needs dask's distributed scheduler (Debian: python3-distributed).
"""
import argparse
import sys

from dask.distributed import Client, LocalCluster

from flip_folder import bmp_files, flip_one, report


def flip_files_on(client, sources, target_dir, direction="vertical"):
    """Flips `sources` on the client's workers; answers {source: None or the reason}."""
    futures = client.map(flip_one, sources, target_dir=target_dir, direction=direction)
    return dict(client.gather(futures))


def main():
    parser = argparse.ArgumentParser(description="Flip a folder's BMP files on a Dask cluster.")
    parser.add_argument("--horizontal", action="store_true", help="mirror left-to-right")
    parser.add_argument("--scheduler", help="address of a running scheduler (default: a local cluster)")
    parser.add_argument("--workers", type=int, default=2, help="worker processes of the local cluster")
    parser.add_argument("source_dir")
    parser.add_argument("target_dir")
    arguments = parser.parse_args()
    direction = "horizontal" if arguments.horizontal else "vertical"
    sources = bmp_files(arguments.source_dir)
    if arguments.scheduler:
        with Client(arguments.scheduler) as client:
            return report(flip_files_on(client, sources, arguments.target_dir, direction))
    with LocalCluster(n_workers=arguments.workers, threads_per_worker=1, dashboard_address=None) as cluster, \
            Client(cluster) as client:
        return report(flip_files_on(client, sources, arguments.target_dir, direction))


if __name__ == "__main__":
    sys.exit(main())
