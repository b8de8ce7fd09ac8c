#!/usr/bin/env bash
# Cross-builds the test suite for 32-bit ARM (arm-linux-gnueabi) and 64-bit big-endian s390x
# (s390x-linux-gnu) and runs each suite under qemu-user through ctest.
#
#   tests/cross/run_cross_tests.sh            both targets
#   tests/cross/run_cross_tests.sh arm        one target (arm or s390x)
#
# Installs the cross compilers, qemu-user and the GoogleTest sources from Debian when missing.
# Build trees go to build-<target> in the source tree, or under CORVANE_CROSS_BUILD_ROOT when set.
# Exits non-zero when an install, configure, build or test step fails for any target.
set -euo pipefail

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build_root="${CORVANE_CROSS_BUILD_ROOT:-$source_dir}"
jobs="${CORVANE_CROSS_JOBS:-2}"

declare -A triple_of=([arm]=arm-linux-gnueabi [s390x]=s390x-linux-gnu)
declare -A qemu_of=([arm]=qemu-arm [s390x]=qemu-s390x)

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then targets=(arm s390x); fi
for target in "${targets[@]}"; do
  if [ -z "${triple_of[$target]+set}" ]; then
    echo "unknown target '$target' (expected arm or s390x)" >&2
    exit 2
  fi
done

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing_packages() {
  local packages=()
  command -v cmake >/dev/null || packages+=(cmake)
  command -v ninja >/dev/null || packages+=(ninja-build)
  [ -f /usr/src/googletest/CMakeLists.txt ] || packages+=(googletest)
  for target in "${targets[@]}"; do
    command -v "${triple_of[$target]}-g++" >/dev/null || packages+=("g++-${triple_of[$target]}")
    command -v "${qemu_of[$target]}" >/dev/null || packages+=(qemu-user)
  done
  if [ ${#packages[@]} -eq 0 ]; then return 0; fi
  echo "== installing: ${packages[*]}"
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update
  as_root apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends \
    $(printf '%s\n' "${packages[@]}" | sort -u)
}

run_target() {
  local target="$1"
  local build_dir="$build_root/build-$target"
  echo "== $target: configure ($build_dir)"
  cmake -S "$source_dir" -B "$build_dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchains/${triple_of[$target]}.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCORVANE_BUILD_TESTS=ON \
    -DCORVANE_BUILD_BENCHMARKS=OFF || return 1
  echo "== $target: build"
  cmake --build "$build_dir" -j "$jobs" || return 1
  echo "== $target: test under ${qemu_of[$target]}"
  ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" || return 1
}

install_missing_packages

failed=()
for target in "${targets[@]}"; do
  started=$SECONDS
  if run_target "$target"; then
    echo "== $target: passed in $((SECONDS - started)) s"
  else
    echo "== $target: FAILED after $((SECONDS - started)) s"
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "cross suites failed: ${failed[*]}" >&2
  exit 1
fi
echo "cross suites passed: ${targets[*]}"
