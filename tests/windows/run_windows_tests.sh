#!/usr/bin/env bash
# The Windows tests: cross-builds CorvaneBMPFlip.dll, the host test program and the test suites
# with MinGW-w64, and runs them under Wine in a fresh prefix. Then makes the Windows zip
# (cpack -G ZIP), unpacks it and uses what it holds: bmpflip.exe, and a host built against the
# zip's header and import library alone.
#
#   tests/windows/run_windows_tests.sh
#
# Installs the MinGW, Wine and GoogleTest source packages when they are missing (through
# .ci/install-packages.sh: root and apt needed then). The byte-for-byte comparison needs the Linux
# build: the script uses the build folder CORVANE_LINUX_BUILD_DIR (default build/), configuring it
# when it is not there. The MinGW build goes to CORVANE_MINGW_BUILD_DIR (default build-mingw/).
# Closes with "windows: N passed, N failed" over every check and test; exits non-zero when anything
# failed.
set -euo pipefail

started=$SECONDS
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
linux_build=${CORVANE_LINUX_BUILD_DIR:-$root/build}
mingw_build=${CORVANE_MINGW_BUILD_DIR:-$root/build-mingw}
jobs=$(nproc 2>/dev/null || echo 2)
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

say() { printf '== windows: %s\n' "$*"; }

# Runs a command with its output kept aside, shown only when it fails.
quietly() {
    local log status=0
    log=$(mktemp)
    "$@" >"$log" 2>&1 || status=$?
    [ "$status" -eq 0 ] || cat "$log"
    rm -f "$log"
    return "$status"
}

# ---- packages -------------------------------------------------------------------------------------
# MinGW-w64 (compiler, windres, widl), Wine's 64-bit loader, GoogleTest's sources for the cross
# build, and unzip for the zip; each installed only when missing.
bash "$root/.ci/install-packages.sh" cmake g++ make googletest \
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools wine64 unzip
say "packages ready after $((SECONDS - started)) s"

# ---- builds ---------------------------------------------------------------------------------------
# flip_reference is one of the tests' programs: the Linux build needs its tests on.
if [ ! -f "$linux_build/CMakeCache.txt" ]; then
    quietly cmake -S "$root" -B "$linux_build" -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=ON
else
    quietly cmake -S "$root" -B "$linux_build" -DCORVANE_BUILD_TESTS=ON
fi
quietly cmake --build "$linux_build" --target flip_reference -j "$jobs"

quietly cmake -S "$root" -B "$mingw_build" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=ON -DCORVANE_BUILD_BENCHMARKS=OFF
quietly cmake --build "$mingw_build" -j "$jobs"
say "builds done after $((SECONDS - started)) s"

# ---- Wine -----------------------------------------------------------------------------------------
scratch=$(mktemp -d)
export WINEPREFIX="$scratch/wineprefix"
export WINEDEBUG=-all
# Wine takes its ANSI code page from the locale: C.UTF-8 gives code page 1252, which the checks of
# names that code page cannot spell (and the conversion tests) expect, whatever the caller's locale.
export LC_ALL=C.UTF-8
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

passed=0
failed=0
count() { passed=$((passed + $1)); failed=$((failed + $2)); }

# The DLL in a Windows host process, compared with the Linux build's output. The host prints one
# line per check and closes with "N passed, N failed".
references="$scratch/references"
work="$scratch/work"
mkdir -p "$references" "$work"
"$linux_build/bin/flip_reference" "$root/tests/windows/flip_cases.txt" "$root/tests/data/bmpsuite" "$references"
say "flip_dll_host: CorvaneBMPFlip.dll in a Windows host process"
host_log="$scratch/flip_dll_host.log"
host_status=0
"$wine" "$mingw_build/bin/flip_dll_host.exe" \
    "$(winpath "$mingw_build/bin/CorvaneBMPFlip.dll")" \
    "$(winpath "$root/tests/windows/flip_cases.txt")" \
    "$(winpath "$root/tests/data/bmpsuite")" \
    "$(winpath "$references")" \
    "$(winpath "$work")" | tr -d '\r' | tee "$host_log" || host_status=$?
host_summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$host_log" | tail -n 1 || true)
if [ -n "$host_summary" ]; then
    read -r host_passed _ host_failed _ <<<"$host_summary"
    count "$host_passed" "$host_failed"
fi
if [ "$host_status" -ne 0 ] || [ -z "$host_summary" ]; then
    say "flip_dll_host did not finish cleanly (exit status $host_status)"
    count 0 1
fi

# The Windows zip, as cpack makes it from the MinGW build: exactly the files a Windows developer
# takes, the README and the licence as they are in the sources, a bmpflip.exe that flips through
# files and standard streams, and a DLL that a host built against the zip alone calls.
check() {
    local label=$1
    shift
    if "$@"; then
        say "ok: $label"
        count 1 0
    else
        say "FAILED: $label"
        count 0 1
    fi
}
same_files() { cmp -s "$1" "$2"; }

say "the zip: cpack -G ZIP, unpacked, used under Wine"
rm -f "$mingw_build"/CorvaneBMPFlip-*-win64.zip
(cd "$mingw_build" && quietly cpack -G ZIP) || true
zip_file=$(find "$mingw_build" -maxdepth 1 -name 'CorvaneBMPFlip-*-win64.zip' -print -quit)
zip_dir="$scratch/zip/$(basename "${zip_file:-none}" .zip)"
if [ -n "$zip_file" ] && unzip -q "$zip_file" -d "$scratch/zip" && [ -d "$zip_dir" ]; then
    count 1 0
    expected_zip_files=(
        LICENSE.txt
        README.md
        bin/CorvaneBMPFlip.dll
        bin/bmpflip.exe
        include/CorvaneBMPFlip.h
        lib/CorvaneBMPFlip.dll.a
        lib/CorvaneBMPFlip.def
    )
    check "the zip holds exactly: ${expected_zip_files[*]}" \
        test "$(cd "$zip_dir" && find . -type f | sed 's|^\./||' | sort)" = \
        "$(printf '%s\n' "${expected_zip_files[@]}" | sort)"
    check "the zip's README is the sources' README.md" same_files "$zip_dir/README.md" "$root/README.md"
    check "the zip's licence is the sources' LICENSE" same_files "$zip_dir/LICENSE.txt" "$root/LICENSE"
    check "the zip's header is the sources' CorvaneBMPFlip.h" \
        same_files "$zip_dir/include/CorvaneBMPFlip.h" "$root/flipmodule/include/CorvaneBMPFlip.h"

    # bmpflip.exe from the zip, each way of naming its input and output: a path or - (standard input
    # or output). Standard input is the picture in every case; the tool reads it only for -.
    zip_work="$scratch/zip-work"
    mkdir -p "$zip_work"
    zip_input="$root/tests/data/bmpsuite/good/rgb24.bmp"
    for ways in "file file" "- file" "file -" "- -"; do
        read -r from to <<<"$ways"
        output="$zip_work/tool-from-${from/-/stdin}-to-${to/-/stdout}.bmp"
        input_argument=$(winpath "$zip_input")
        [ "$from" = - ] && input_argument=-
        tool_status=0
        if [ "$to" = - ]; then
            "$wine" "$zip_dir/bin/bmpflip.exe" --direction 0 "$input_argument" - <"$zip_input" >"$output" ||
                tool_status=$?
        else
            "$wine" "$zip_dir/bin/bmpflip.exe" --direction 0 "$input_argument" "$(winpath "$output")" \
                <"$zip_input" || tool_status=$?
        fi
        check "bmpflip.exe from the zip, $from to $to: exit status $tool_status" test "$tool_status" -eq 0
        check "bmpflip.exe from the zip, $from to $to: the Linux build's bytes" \
            same_files "$output" "$references/rgb24-0.bmp"
    done

    # Names beyond any legacy code page, as a user types them: Wine hands the UTF-8 of this shell to
    # bmpflip.exe as UTF-16. The message about a file that is no BMP names it in UTF-8.
    cp "$zip_input" "$zip_work/日本 🙂.bmp"
    tool_status=0
    "$wine" "$zip_dir/bin/bmpflip.exe" --direction 0 "$(winpath "$zip_work/日本 🙂.bmp")" \
        "$(winpath "$zip_work/ü ñ.bmp")" || tool_status=$?
    check "bmpflip.exe from the zip, 日本 🙂.bmp to ü ñ.bmp: exit status $tool_status" test "$tool_status" -eq 0
    check "bmpflip.exe from the zip, 日本 🙂.bmp to ü ñ.bmp: the Linux build's bytes" \
        same_files "$zip_work/ü ñ.bmp" "$references/rgb24-0.bmp"
    printf 'not a BMP' >"$zip_work/日本.txt"
    message=$(cd "$zip_work" && "$wine" "$zip_dir/bin/bmpflip.exe" 日本.txt out.bmp 2>&1 >/dev/null | tr -d '\r' || true)
    check "bmpflip.exe from the zip names 日本.txt in UTF-8: $message" \
        test "$message" = "bmpflip: cannot read BMP file: 日本.txt: no BM signature"

    # A host compiled with the MinGW compiler against the zip's header and import library, with the
    # DLL beside it as an application ships it.
    zip_host="$scratch/zip-host"
    mkdir -p "$zip_host"
    cp "$zip_dir/bin/CorvaneBMPFlip.dll" "$zip_host/"
    if quietly x86_64-w64-mingw32-gcc-posix -std=c11 -Wall -Wextra -Wpedantic -Werror -municode -static-libgcc \
        -I"$zip_dir/include" "$root/tests/windows/zip_host.c" -L"$zip_dir/lib" -lCorvaneBMPFlip \
        -o "$zip_host/zip_host.exe"; then
        count 1 0
        # input (relative to the test data) | direction | the reference it must match, or - for none
        zip_host_cases=(
            "good/rgb24.bmp     | 1 | rgb24-1"
            "good/pal8.bmp      | 0 | pal8-0"
            "bad/badbitcount.bmp | 0 | badbitcount-0"
        )
        for row in "${zip_host_cases[@]}"; do
            IFS='|' read -r case_input direction reference <<<"$row"
            case_input=$(xargs <<<"$case_input")
            direction=$(xargs <<<"$direction")
            reference=$(xargs <<<"$reference")
            output="$zip_work/host-$reference.bmp"
            answer=$("$wine" "$zip_host/zip_host.exe" "$(winpath "$root/tests/data/bmpsuite/$case_input")" \
                "$(winpath "$output")" "$direction" | tr -d '\r' || true)
            check "zip host on $case_input: answer $answer, as on Linux" \
                test "$answer" = "$(cat "$references/$reference.result")"
            if [ -e "$references/$reference.bmp" ]; then
                check "zip host on $case_input: the Linux build's bytes" same_files "$output" "$references/$reference.bmp"
            else
                check "zip host on $case_input: nothing written" test ! -e "$output"
            fi
        done
    else
        say "FAILED: a host does not build against the zip's header and import library"
        count 0 1
    fi
else
    say "FAILED: cpack -G ZIP made no zip with its folder CorvaneBMPFlip-<version>-win64 inside"
    count 0 1
fi

# The GoogleTest suites, cross-built. Tests that need POSIX process control or file modes (fork,
# rlimit, chmod, symbolic links, a shell) are compiled out on Windows.
#
# Tests that ask for terabytes and must be refused run each in a process of its own: Wine keeps
# page bookkeeping for the whole range of a refused reservation (some 6 GB resident for 24 TB) and
# does not give it back, so together in one process they would hold 17 GB and take 40 s.
isolated_tests=(
    'ImageObject.SetSizeRefusesGridsThatCannotBeAllocated'
    '*RefusedHeaders*hugeGrid*'
    '*CorpusFile*reallybig*'
)

# Runs one GoogleTest program under Wine with a filter and adds its report's totals. A run that
# leaves no report at all (Wine's server lost under memory pressure, as the terabyte refusals can
# cause) is tried once more; a test that fails still writes its report and is counted at once.
run_suite() {
    local suite=$1 filter=$2 label=$3 report status=0 totals tests failures disabled attempt
    report="$scratch/report-$RANDOM$RANDOM.xml"
    say "$label"
    for attempt in 1 2; do
        status=0
        (cd "$root/tests" && "$wine" "$suite" --gtest_brief=1 --gtest_filter="$filter" \
            --gtest_output="xml:$(winpath "$report")") | tr -d '\r' || status=$?
        if [ -s "$report" ]; then break; fi
        if [ "$attempt" -eq 1 ]; then say "$label: no test report (exit status $status), trying once more"; fi
    done
    # The totals of the report's first element, <testsuites tests="N" failures="N" disabled="N" ...>.
    totals=$(grep -m1 -o '<testsuites [^>]*>' "$report" 2>/dev/null || true)
    tests=$(sed -n 's/.* tests="\([0-9]*\)".*/\1/p' <<<"$totals")
    failures=$(sed -n 's/.* failures="\([0-9]*\)".*/\1/p' <<<"$totals")
    disabled=$(sed -n 's/.* disabled="\([0-9]*\)".*/\1/p' <<<"$totals")
    if [ -z "$tests" ] || [ -z "$failures" ]; then
        say "$label: no test report (exit status $status)"
        count 0 1
        return
    fi
    count $((tests - failures - ${disabled:-0})) "$failures"
    if [ "$status" -ne 0 ] && [ "$failures" -eq 0 ]; then
        say "$label: exit status $status"
        count 0 1
    fi
}

suites=0
for suite in "$mingw_build"/bin/*_tests.exe; do
    [ -e "$suite" ] || continue
    suites=$((suites + 1))
    name=$(basename "$suite" .exe)
    all_isolated=$(IFS=:; echo "${isolated_tests[*]}")
    run_suite "$suite" "-$all_isolated" "$name under Wine"
    for pattern in "${isolated_tests[@]}"; do
        if (cd "$root/tests" && "$wine" "$suite" --gtest_list_tests --gtest_filter="$pattern") |
            tr -d '\r' | grep -q '^  '; then
            run_suite "$suite" "$pattern" "$name under Wine, alone: $pattern"
        fi
    done
done
if [ "$suites" -eq 0 ]; then
    say "no GoogleTest suite was built for Windows"
    count 0 1
fi

say "finished after $((SECONDS - started)) s"
printf 'windows: %d passed, %d failed\n' "$passed" "$failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
