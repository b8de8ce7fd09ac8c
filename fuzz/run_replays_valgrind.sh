#!/usr/bin/env bash
# Replays every file of the test data (the corpus and the saved fuzz findings) through each fuzz
# target's replay program under Valgrind's memcheck: any invalid read or write, use of an
# uninitialised value, or leaked block fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash .ci/install-packages.sh cmake g++ valgrind

build=${1:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target replay_load replay_load_mirror_save replay_header_probe replay_stored_flip replay_exact_flip

for target in load load_mirror_save header_probe stored_flip exact_flip; do
  echo "--- replay_$target under memcheck"
  valgrind -q --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect,possible \
    "$build/bin/replay_$target" tests/data $([ -d "fuzz/seeds/$target" ] && echo "fuzz/seeds/$target") | tail -n 1
done
