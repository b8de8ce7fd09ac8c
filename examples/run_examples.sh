#!/usr/bin/env bash
# Installs a built tree into a scratch prefix, builds the examples against it as an outside project
# would (through find_package and through pkg-config) and runs them all (the flip through the
# library's own call prints a refused file's reason). Then makes the Debian packages, runs
# lintian on them, makes them again in another folder (with the library package installed on this
# machine, when run as root) and compares the two byte for byte, checks what each holds and its
# fields, unpacks them into a scratch root and builds and runs the examples against that root the
# same way; runs tests/python against the Python package, and the README's C and Python blocks
# (run_readme_blocks.py) against the installed tree and the Python package. Exits non-zero on the
# first failure.
#
#   examples/run_examples.sh BUILD_DIR
set -euo pipefail

if [ $# -ne 1 ] || [ ! -f "$1/CMakeCache.txt" ]; then
  echo "usage: $0 BUILD_DIR (a configured and built CorvaneBMPFlip tree)" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
examples=$(cd "$(dirname "$0")" && pwd)
source_root=$(dirname "$examples")
input=$source_root/tests/data/bmpsuite/good/rgb24.bmp
scratch=$(mktemp -d)
library_installed_here=no
remove_installed_library() {
  if [ "$library_installed_here" = yes ]; then
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 purge -y -qq libcorvanebmpflip1 >/dev/null
    library_installed_here=no
  fi
}
python_installed_here=no
remove_installed_python_module() {
  if [ "$python_installed_here" = yes ]; then
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 purge -y -qq python3-corvanebmpflip >/dev/null
    python_installed_here=no
  fi
}
trap 'remove_installed_library; remove_installed_python_module; rm -rf "$scratch"' EXIT
out=$scratch/out
mkdir -p "$out"
strict_flags="-Wall -Wextra -Wpedantic -Werror"

step() { printf -- '--- %s\n' "$1"; }
fail() { echo "FAILED: $*" >&2; exit 1; }

# The installed tree under test: its prefix, its library folder, how to run its bmpflip (a tree
# unpacked from the packages has no RPATH: its library is meant to be in the loader's own path) and
# how to ask pkg-config about it (the packages' .pc file names /usr: the unpacked tree stands in).
prefix=
libdir=
tool=()
pkg_config=pkg-config
use_tree() {
  prefix=$1
  local pc_file
  pc_file=$(find "$prefix" -name corvanebmpflip.pc -print -quit)
  [ -n "$pc_file" ] || fail "no corvanebmpflip.pc under $prefix"
  libdir=$(dirname "$(dirname "$pc_file")")
  tool=("$prefix/bin/bmpflip")
  pkg_config=pkg-config
  if [ "$2" = unpacked ]; then
    tool=(env LD_LIBRARY_PATH="$libdir" "$prefix/bin/bmpflip")
    pkg_config="pkg-config --define-variable=prefix=$prefix"
  fi
  "${tool[@]}" --version
}

# A flipped or rescaled picture: present, not the input, and a BMP file the tool can read.
check_output() {
  local file=$1
  [ -s "$file" ] || fail "$file was not written"
  ! cmp -s "$input" "$file" || fail "$file is the same as the input"
  "${tool[@]}" --direction 2 "$file" "$out/reread.bmp" || fail "$file cannot be read back"
}

# The same bytes as bmpflip writes for the same direction.
check_same_as_tool() {
  local file=$1 direction=$2
  "${tool[@]}" --direction "$direction" "$input" "$out/tool-$direction.bmp"
  cmp "$out/tool-$direction.bmp" "$file" || fail "$file differs from bmpflip's output"
}

header_field() { "${tool[@]}" --info "$1" | sed -n "s/^$2: //p"; }

# Builds the examples against the tree in use, through find_package and through pkg-config, runs
# them on the input and checks their pictures.
check_examples() {
  local label=$1 builds=$scratch/$1
  step "$label: build the examples through find_package"
  cmake -S "$examples" -B "$builds/cmake-build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_C_FLAGS="$strict_flags" -DCMAKE_CXX_FLAGS="$strict_flags" >/dev/null
  local found_at
  found_at=$(sed -n 's/^CorvaneBMPFlip_DIR:PATH=//p' "$builds/cmake-build/CMakeCache.txt")
  case "$found_at" in
    "$prefix"/*) ;;
    *) fail "find_package used $found_at, not $prefix" ;;
  esac
  cmake --build "$builds/cmake-build" -j2 >/dev/null

  step "$label: build the examples through pkg-config"
  mkdir -p "$builds/pc-build"
  PKG_CONFIG_PATH="$libdir/pkgconfig" make -s -C "$examples" BUILD="$builds/pc-build" PKG_CONFIG="$pkg_config" \
    CFLAGS="-O2 $strict_flags" CXXFLAGS="-O2 $strict_flags"

  step "$label: pkg-config finds the image library"
  local image_libs
  image_libs=$(PKG_CONFIG_PATH="$libdir/pkgconfig" $pkg_config --libs corvanebmpimage) \
    || fail "pkg-config cannot find corvanebmpimage in $libdir/pkgconfig"
  echo "pkg-config --libs corvanebmpimage: $image_libs"
  [[ " $image_libs " == *" -lbmpimage "* ]] || fail "pkg-config --libs corvanebmpimage lacks -lbmpimage"

  step "$label: run the examples on $(basename "$input")"
  # A path outside ASCII shows the UTF-16 conversion at work.
  local build_kind
  for build_kind in cmake-build pc-build; do
    "$builds/$build_kind/flip_c" "$input" "$out/$label-$build_kind-c-flipped-ÿ€.bmp"
    check_output "$out/$label-$build_kind-c-flipped-ÿ€.bmp"
    check_same_as_tool "$out/$label-$build_kind-c-flipped-ÿ€.bmp" 0
    "$builds/$build_kind/flip_cpp" --horizontal "$input" "$out/$label-$build_kind-cpp-flipped.bmp"
    check_output "$out/$label-$build_kind-cpp-flipped.bmp"
    check_same_as_tool "$out/$label-$build_kind-cpp-flipped.bmp" 1
    # The C99 program on the image library: the path's bytes as given, the exact flip by default.
    "$builds/$build_kind/flip_file_c" "$input" "$out/$label-$build_kind-c99-flipped-ÿ€.bmp" --horizontal
    check_output "$out/$label-$build_kind-c99-flipped-ÿ€.bmp"
    check_same_as_tool "$out/$label-$build_kind-c99-flipped-ÿ€.bmp" 1
    check_c99_refusals "$builds/$build_kind/flip_file_c"
  done
  "$builds/cmake-build/flip_file" "$input" "$out/$label-library-flipped.bmp" --horizontal
  check_output "$out/$label-library-flipped.bmp"
  check_same_as_tool "$out/$label-library-flipped.bmp" 1
  # A refused file: the check and the flip both give the reason in the format's words.
  local refused=$source_root/tests/data/bmpsuite/good/pal8rle.bmp said
  if said=$("$builds/cmake-build/flip_file" "$refused" "$out/$label-refused.bmp" 2>&1); then
    fail "flip_file flipped $refused"
  fi
  printf '%s\n' "$said"
  [ "$(grep -c 'run-length compression (RLE8)' <<<"$said")" -eq 2 ] || fail "flip_file did not give the reason twice"
  [ ! -e "$out/$label-refused.bmp" ] || fail "a refused flip wrote $label-refused.bmp"
  "$builds/cmake-build/rescale" "$input" "$out/$label-rescaled.bmp" 50
  check_output "$out/$label-rescaled.bmp"
  [ "$(header_field "$out/$label-rescaled.bmp" biWidth)" -eq $(( $(header_field "$input" biWidth) / 2 )) ] \
    || fail "$label-rescaled.bmp is not half as wide as the input"
}

# The C99 program's failures: its exit status and the library's reason on standard error.
check_c99_refusals() {
  local program=$1 row arguments status words said code
  # arguments | exit status | words in the message
  local refusals=(
    "$source_root/tests/data/bmpsuite/good/pal8rle.bmp $out/refused.bmp --resave | 1 | run-length compression (RLE8)"
    "$scratch/no-such-file.bmp $out/refused.bmp                                   | 1 | No such file or directory"
    "$input $scratch/no-such-folder/out.bmp                                       | 3 | No such file or directory (error 2)"
  )
  for row in "${refusals[@]}"; do
    IFS='|' read -r arguments status words <<<"$row"
    status=$(xargs <<<"$status") words=$(xargs <<<"$words")
    code=0
    # shellcheck disable=SC2086 # the arguments are words without spaces
    said=$("$program" $arguments 2>&1) || code=$?
    [ "$code" -eq "$status" ] || fail "flip_file_c $arguments: exit status $code, not $status ($said)"
    [[ "$said" == *"$words"* ]] || fail "flip_file_c $arguments said '$said', without '$words'"
    [ ! -e "$out/refused.bmp" ] || fail "flip_file_c $arguments wrote a file"
  done
}

# The installed headers are the public ones alone (those of the sources and the version header the
# build writes), and each compiles on its own.
check_public_headers() {
  local include=$1/include expected
  expected=$({ cd "$source_root/imagelib/include" && find corvane -name '*.h' && echo corvane/version.h; } | sort)
  [ "$(cd "$include" && find corvane -name '*.h' | sort)" = "$expected" ] \
    || fail "$include/corvane does not hold exactly the public headers of imagelib/include/corvane and version.h"
  local header
  for header in CorvaneBMPFlip.h $expected; do
    printf '#include <%s>\n' "$header" | c++ -std=c++20 $strict_flags -I"$include" -x c++ -fsyntax-only - \
      || fail "$header does not compile alone"
  done
  printf '#include <CorvaneBMPFlip.h>\n' | cc -std=c11 $strict_flags -I"$include" -x c -fsyntax-only - \
    || fail "CorvaneBMPFlip.h does not compile alone as C"
  printf '#include <corvane/flip_c.h>\n' | cc -std=c99 $strict_flags -I"$include" -x c -fsyntax-only - \
    || fail "corvane/flip_c.h does not compile alone as C99"
}

step "install into a scratch prefix"
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
use_tree "$scratch/prefix" installed
step "installed headers: only the public ones, each compiling alone"
check_public_headers "$scratch/prefix"
check_examples installed
readme_pkgconfig_dir=$libdir/pkgconfig

step "make the Debian packages, lint them"
packages=$scratch/packages
"$source_root/packaging/build_debian_packages.sh" "$scratch/package-build" "$packages"
"$source_root/packaging/lint_debian_packages.sh" "$packages"/*.deb
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
lib=usr/lib/$multiarch
package_file() { find "${2:-$packages}" -maxdepth 1 -name "$1_*.deb" -print -quit; }

# The same commit built again, in a folder of another name and with the library package installed on
# the machine (dpkg-shlibdeps then finds it there), gives the same bytes: no build path, no time of
# the build, no dependency that depends on the machine.
step "make the packages again elsewhere, the library package installed here; compare"
if [ "$(id -u)" -ne 0 ]; then
  echo "not root: the library package is not installed for the second build"
elif dpkg-query -W -f='${Status}' libcorvanebmpflip1 2>/dev/null | grep -q "install ok installed"; then
  echo "libcorvanebmpflip1 was installed already: both builds had it"
else
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends \
    "$(package_file libcorvanebmpflip1)" >/dev/null
  library_installed_here=yes
fi
packages_again=$scratch/packages-again
"$source_root/packaging/build_debian_packages.sh" "$scratch/another-package-build" "$packages_again" >/dev/null
remove_installed_library
for package in libcorvanebmpflip1 libcorvanebmpflip-dev bmpflip python3-corvanebmpflip; do
  [ "$(dpkg-deb --field "$(package_file "$package")" Depends)" = \
    "$(dpkg-deb --field "$(package_file "$package" "$packages_again")" Depends)" ] \
    || fail "$package's Depends changed once the library package was installed on the machine"
  cmp "$(package_file "$package")" "$(package_file "$package" "$packages_again")" \
    || fail "$package differs between two builds of the same commit"
done

step "check what each package holds and needs"
listing() { dpkg-deb --contents "$(package_file "$1")" | awk '{ print $6 }' | sed 's|^\./||'; }
# package | a path it must hold (an extended regular expression)
holds=(
  "libcorvanebmpflip1    | ^$lib/libCorvaneBMPFlip\.so\.1\.[0-9.]+$"
  "libcorvanebmpflip1    | ^$lib/libCorvaneBMPFlip\.so\.1$"
  "libcorvanebmpflip-dev | ^$lib/libCorvaneBMPFlip\.so$"
  "libcorvanebmpflip-dev | ^$lib/libbmpimage\.a$"
  "libcorvanebmpflip-dev | ^usr/include/CorvaneBMPFlip\.h$"
  "libcorvanebmpflip-dev | ^usr/include/corvane/bmp_image\.h$"
  "libcorvanebmpflip-dev | ^$lib/cmake/CorvaneBMPFlip/CorvaneBMPFlip(Config|ConfigVersion|Targets)\.cmake$"
  "libcorvanebmpflip-dev | ^$lib/cmake/CorvaneBMPFlip/CorvaneBMPFlipToolTargets\.cmake$"
  "libcorvanebmpflip-dev | ^usr/share/doc/libcorvanebmpflip-dev/README\.md\.gz$"
  "libcorvanebmpflip-dev | ^$lib/pkgconfig/corvanebmpflip\.pc$"
  "libcorvanebmpflip-dev | ^$lib/pkgconfig/corvanebmpimage\.pc$"
  "libcorvanebmpflip-dev | ^usr/include/corvane/flip_c\.h$"
  "bmpflip               | ^usr/bin/bmpflip$"
  "bmpflip               | ^usr/share/man/man1/bmpflip\.1\.gz$"
  "bmpflip               | ^usr/share/bash-completion/completions/bmpflip$"
  "python3-corvanebmpflip | ^usr/lib/python3/dist-packages/corvanebmpflip/_native\.cpython-[0-9]+-$multiarch\.so$"
  "python3-corvanebmpflip | ^usr/lib/python3/dist-packages/corvanebmpflip/__init__\.py$"
  "python3-corvanebmpflip | ^usr/lib/python3/dist-packages/corvanebmpflip/py\.typed$"
)
for row in "${holds[@]}"; do
  package=$(echo "${row%%|*}" | xargs)
  pattern=$(echo "${row#*|}" | xargs)
  listing "$package" | grep -E "$pattern" >/dev/null || fail "$package holds nothing matching $pattern"
done
# package | paths it must not hold (an extended regular expression)
lacks=(
  "bmpflip               | ^$lib/cmake/"
  "libcorvanebmpflip-dev | ^usr/share/doc/libcorvanebmpflip-dev/README\.md$"
)
for row in "${lacks[@]}"; do
  package=$(echo "${row%%|*}" | xargs)
  pattern=$(echo "${row#*|}" | xargs)
  ! listing "$package" | grep -E "$pattern" || fail "$package holds paths matching $pattern"
done
# package | control field | its value
fields=(
  "libcorvanebmpflip1    | Multi-Arch | same"
  "libcorvanebmpflip-dev | Multi-Arch | same"
  "libcorvanebmpflip1    | Source     | corvanebmpflip"
  "libcorvanebmpflip-dev | Source     | corvanebmpflip"
  "bmpflip               | Source     | corvanebmpflip"
)
for row in "${fields[@]}"; do
  IFS='|' read -r package field value <<<"$row"
  package=$(xargs <<<"$package") field=$(xargs <<<"$field") value=$(xargs <<<"$value")
  [ "$(dpkg-deb --field "$(package_file "$package")" "$field")" = "$value" ] || fail "$package's $field is not $value"
done
for package in libcorvanebmpflip1 libcorvanebmpflip-dev bmpflip python3-corvanebmpflip; do
  listing "$package" | grep -x "usr/share/doc/$package/copyright" >/dev/null || fail "$package has no copyright file"
  ! listing "$package" | grep -E '^usr/lib/[^/]+$' || fail "$package puts files in /usr/lib itself"
  [ "$package" = libcorvanebmpflip-dev ] && continue
  ! listing "$package" | grep -E '^usr/include/|\.a$|lib[^/]*\.so$|\.pc$' || fail "$package holds development files"
done
version=$(dpkg-deb --field "$(package_file bmpflip)" Version)
depends=$(dpkg-deb --field "$(package_file libcorvanebmpflip-dev)" Depends)
echo "libcorvanebmpflip-dev: Depends: $depends"
[[ ", $depends," == *", libcorvanebmpflip1 (= $version),"* ]] || fail "libcorvanebmpflip-dev does not need libcorvanebmpflip1 $version"
[ "$(tr ',' '\n' <<<"$depends" | grep -c libcorvanebmpflip)" -eq 1 ] || fail "libcorvanebmpflip-dev names the library more than once"
# The tool holds the image library itself: one copy of it in its process, no library of ours loaded.
depends=$(dpkg-deb --field "$(package_file bmpflip)" Depends)
echo "bmpflip: Depends: $depends"
! grep -q libcorvanebmpflip <<<"$depends" || fail "bmpflip depends on the library package, which it does not load"
# Its bash completion is read only through the bash-completion package.
[ "$(dpkg-deb --field "$(package_file bmpflip)" Recommends)" = bash-completion ] \
  || fail "bmpflip does not recommend bash-completion, without which its completion is never loaded"
# The Python module holds the image library too, and is built for one version of Python.
depends=$(dpkg-deb --field "$(package_file python3-corvanebmpflip)" Depends)
echo "python3-corvanebmpflip: Depends: $depends"
! grep -q libcorvanebmpflip <<<"$depends" || fail "python3-corvanebmpflip depends on the library package"
python_version=$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')
[[ "$depends" == *"python3 (>= $python_version~)"* ]] || fail "python3-corvanebmpflip does not need python3 $python_version"
control_files=$(dpkg-deb --ctrl-tarfile "$(package_file libcorvanebmpflip1)" | tar -tf -)
grep -x './symbols' <<<"$control_files" >/dev/null || fail "libcorvanebmpflip1 has no symbols file"
# ldconfig runs through the trigger alone: no maintainer script.
! grep -E '^\./(pre|post)(inst|rm)$' <<<"$control_files" || fail "libcorvanebmpflip1 has maintainer scripts"
[ "$(dpkg-deb --ctrl-tarfile "$(package_file libcorvanebmpflip1)" | tar -xOf - ./triggers)" = "activate-noawait ldconfig" ] \
  || fail "libcorvanebmpflip1's trigger is not ldconfig's"

step "the Python package: tests/python against it, installed (as root) or unpacked"
python_path=
if [ "$(id -u)" -eq 0 ] && ! dpkg-query -W -f='${Status}' python3-corvanebmpflip 2>/dev/null | grep -q "install ok installed"; then
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends \
    "$(package_file python3-corvanebmpflip)" >/dev/null
  python_installed_here=yes
else
  dpkg-deb --extract "$(package_file python3-corvanebmpflip)" "$scratch/python-root"
  python_path=$scratch/python-root/usr/lib/python3/dist-packages
fi
# From the scratch folder: the module comes from the package, never from the sources.
(cd "$scratch" && PYTHONPATH="$python_path" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m pytest -q -p no:cacheprovider \
  "$source_root/tests/python") || fail "tests/python failed against the package"
step "the README's C blocks against the installed tree, its Python blocks against the Python package"
CORVANE_PYTHONPATH="$python_path" /usr/bin/python3 "$examples/run_readme_blocks.py" \
  --pkgconfig-dir "$readme_pkgconfig_dir" "$source_root/README.md"
remove_installed_python_module

step "unpack the packages into a scratch root and use them"
root=$scratch/root
for package in libcorvanebmpflip1 libcorvanebmpflip-dev bmpflip; do
  dpkg-deb --extract "$(package_file "$package")" "$root"
done
objdump -p "$root/$lib/libCorvaneBMPFlip.so.1" | grep 'SONAME *libCorvaneBMPFlip\.so\.1$' >/dev/null \
  || fail "the library's SONAME is not libCorvaneBMPFlip.so.1"
use_tree "$root/usr" unpacked
flags=$(PKG_CONFIG_PATH="$root/$lib/pkgconfig" pkg-config --cflags --libs corvanebmpflip | xargs)
[ "$flags" = "-lCorvaneBMPFlip" ] || fail "pkg-config --cflags --libs corvanebmpflip prints '$flags', not -lCorvaneBMPFlip"
flags=$(PKG_CONFIG_PATH="$root/$lib/pkgconfig" pkg-config --cflags --libs corvanebmpimage | xargs)
[[ "$flags" == "-lbmpimage "* ]] || fail "pkg-config --cflags --libs corvanebmpimage prints '$flags', not -lbmpimage and its runtime"
check_examples packaged

step "the CMake package without the bmpflip package"
for package in libcorvanebmpflip1 libcorvanebmpflip-dev; do
  dpkg-deb --extract "$(package_file "$package")" "$scratch/root-without-tool"
done
cmake -S "$examples" -B "$scratch/without-tool" -DCMAKE_PREFIX_PATH="$scratch/root-without-tool/usr" >/dev/null \
  || fail "find_package fails when bmpflip is not installed"

step "the CMake package's bmpflip target: where the bmpflip package is installed, and only there"
probe=$scratch/tool-target-probe
mkdir -p "$probe"
cat >"$probe/CMakeLists.txt" <<'PROBE'
cmake_minimum_required(VERSION 3.25)
project(ToolTargetProbe LANGUAGES C)
find_package(CorvaneBMPFlip CONFIG REQUIRED)
if(TARGET CorvaneBMPFlip::bmpflip)
  get_target_property(tool CorvaneBMPFlip::bmpflip IMPORTED_LOCATION_RELEASE)
  message(STATUS "bmpflip target: ${tool}")
else()
  message(STATUS "bmpflip target: none")
endif()
PROBE
# installed root | the target's file, or none
tool_targets=(
  "$root/usr                     | $root/usr/bin/bmpflip"
  "$scratch/root-without-tool/usr | none"
)
for row in "${tool_targets[@]}"; do
  tree=$(xargs <<<"${row%%|*}")
  expected=$(xargs <<<"${row#*|}")
  rm -rf "$probe/build"
  found=$(cmake -S "$probe" -B "$probe/build" -DCMAKE_PREFIX_PATH="$tree" | sed -n 's/^-- bmpflip target: //p')
  [ "$found" = "$expected" ] || fail "CorvaneBMPFlip::bmpflip under $tree is '$found', not '$expected'"
done

echo "examples and packages: all checks passed"
