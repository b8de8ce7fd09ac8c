#!/usr/bin/env bash
# The Windows tests: cross-builds CorvaneBMPFlip.dll, the host test program and the test suites
# with MinGW-w64, and runs them under Wine in a fresh prefix.
#
#   tests/windows/run_windows_tests.sh
#
# Installs the MinGW, Wine and GoogleTest source packages when they are missing (root and apt
# needed then). Needs the Linux build for the byte-for-byte comparison: uses the build folder
# CORVANE_LINUX_BUILD_DIR (default build/), configuring it when it is not there. The MinGW build
# goes to CORVANE_MINGW_BUILD_DIR (default build-mingw/). Exits non-zero when anything fails.
set -euo pipefail

started=$SECONDS
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
linux_build=${CORVANE_LINUX_BUILD_DIR:-$root/build}
mingw_build=${CORVANE_MINGW_BUILD_DIR:-$root/build-mingw}
jobs=$(nproc 2>/dev/null || echo 2)
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

say() { printf '== windows: %s\n' "$*"; }

# ---- packages -------------------------------------------------------------------------------------
needed=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || needed+=(g++-mingw-w64-x86-64-posix)
command -v x86_64-w64-mingw32-windres >/dev/null || needed+=(binutils-mingw-w64-x86-64)
command -v x86_64-w64-mingw32-widl >/dev/null || needed+=(mingw-w64-tools)
[ -x "$wine" ] || needed+=(wine64)
[ -f /usr/src/googletest/CMakeLists.txt ] || needed+=(googletest)
if [ ${#needed[@]} -gt 0 ]; then
    say "installing ${needed[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get -o DPkg::Lock::Timeout=900 update -qq
    apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${needed[@]}" >/dev/null
fi
say "packages ready after $((SECONDS - started)) s"

# ---- builds ---------------------------------------------------------------------------------------
if [ ! -f "$linux_build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$linux_build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$linux_build" --target flip_reference -j "$jobs" >/dev/null

cmake -S "$root" -B "$mingw_build" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$mingw_build" -j "$jobs" >/dev/null
say "builds done after $((SECONDS - started)) s"

# ---- Wine -----------------------------------------------------------------------------------------
scratch=$(mktemp -d)
export WINEPREFIX="$scratch/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko installer prompts in a fresh prefix: nothing here needs .NET or HTML.
export WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    WINEPREFIX="$scratch/wineprefix" "$wineserver" -k >/dev/null 2>&1 || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# A Windows path for a file of this machine: Wine's drive Z: is the root folder.
winpath() { local path; path=$(realpath -m "$1"); printf 'Z:%s' "${path//\//\\}"; }

"$wine" wineboot --init >/dev/null 2>&1
say "fresh Wine prefix ready after $((SECONDS - started)) s"

failures=0
run_step() {
    local name=$1
    shift
    say "$name"
    if "$@"; then
        say "$name: passed"
    else
        say "$name: FAILED"
        failures=$((failures + 1))
    fi
}

# The DLL in a Windows host process, compared with the Linux build's output.
references="$scratch/references"
work="$scratch/work"
mkdir -p "$references" "$work"
"$linux_build/bin/flip_reference" "$root/tests/windows/flip_cases.txt" "$root/tests/data/bmpsuite" "$references"
run_step "flip_dll_host (CorvaneBMPFlip.dll under Wine)" \
    "$wine" "$mingw_build/bin/flip_dll_host.exe" \
    "$(winpath "$mingw_build/bin/CorvaneBMPFlip.dll")" \
    "$(winpath "$root/tests/windows/flip_cases.txt")" \
    "$(winpath "$root/tests/data/bmpsuite")" \
    "$(winpath "$references")" \
    "$(winpath "$work")"

# The GoogleTest suites, cross-built. Tests that need POSIX process control (fork, rlimit, chmod)
# are compiled out on Windows.
for suite in "$mingw_build"/bin/*_tests.exe; do
    [ -e "$suite" ] || continue
    run_step "$(basename "$suite") under Wine" \
        bash -c 'cd "$1" && "$2" "$3" --gtest_brief=1' _ "$root/tests" "$wine" "$suite"
done

wine_suites=$(find "$mingw_build/bin" -name '*_tests.exe' | wc -l)
if [ "$wine_suites" -eq 0 ]; then
    say "no GoogleTest suite was built for Windows"
    failures=$((failures + 1))
fi

say "finished after $((SECONDS - started)) s"
if [ "$failures" -ne 0 ]; then
    say "$failures step(s) failed"
    exit 1
fi
say "all steps passed"
