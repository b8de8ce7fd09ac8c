#!/usr/bin/env bash
# Builds the concurrency test under ThreadSanitizer and runs it: several threads flip different
# files through BMPFlip while another changes the library-wide settings. Any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash .ci/install-packages.sh cmake ninja-build g++ libgtest-dev

build=build-tsan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_SANITIZE=thread \
  -DCORVANE_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j2 --target concurrency_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$build/bin/concurrency_tests"
