#!/usr/bin/env bash
# Installs a built tree into a scratch prefix, builds the examples against it as an outside project
# would (through find_package and through pkg-config), runs all four, then packs the tree as a .deb
# and checks what the package holds. Exits non-zero on the first failure.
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
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
out=$scratch/out
mkdir -p "$out"
strict_flags="-Wall -Wextra -Wpedantic -Werror"

step() { printf -- '--- %s\n' "$1"; }
fail() { echo "FAILED: $*" >&2; exit 1; }

# A flipped or rescaled picture: present, not the input, and a BMP file the tool can read.
check_output() {
  local file=$1
  [ -s "$file" ] || fail "$file was not written"
  ! cmp -s "$input" "$file" || fail "$file is the same as the input"
  "$prefix/bin/bmpflip" --direction 2 "$file" "$out/reread.bmp" || fail "$file cannot be read back"
}

# The same bytes as bmpflip writes for the same direction.
check_same_as_tool() {
  local file=$1 direction=$2
  "$prefix/bin/bmpflip" --direction "$direction" "$input" "$out/tool-$direction.bmp"
  cmp "$out/tool-$direction.bmp" "$file" || fail "$file differs from bmpflip's output"
}

header_field() { "$prefix/bin/bmpflip" --info "$1" | sed -n "s/^$2: //p"; }

step "install into $prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
pc_file=$(find "$prefix" -name corvanebmpflip.pc -print -quit)
[ -n "$pc_file" ] || fail "no corvanebmpflip.pc installed"
libdir=$(dirname "$(dirname "$pc_file")")
"$prefix/bin/bmpflip" --version

step "build the examples through find_package"
cmake -S "$examples" -B "$scratch/cmake-build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_FLAGS="$strict_flags" -DCMAKE_CXX_FLAGS="$strict_flags" >/dev/null
found_at=$(sed -n 's/^CorvaneBMPFlip_DIR:PATH=//p' "$scratch/cmake-build/CMakeCache.txt")
case "$found_at" in
  "$prefix"/*) ;;
  *) fail "find_package used $found_at, not the scratch prefix" ;;
esac
cmake --build "$scratch/cmake-build" -j2 >/dev/null

step "build the examples through pkg-config"
mkdir -p "$scratch/pc-build"
PKG_CONFIG_PATH="$libdir/pkgconfig" make -s -C "$examples" BUILD="$scratch/pc-build" \
  CFLAGS="-O2 $strict_flags" CXXFLAGS="-O2 $strict_flags"

step "run the examples on $(basename "$input")"
# A path outside ASCII shows the UTF-16 conversion at work.
for build_kind in cmake-build pc-build; do
  "$scratch/$build_kind/flip_c" "$input" "$out/$build_kind-c-flipped-ÿ€.bmp"
  check_output "$out/$build_kind-c-flipped-ÿ€.bmp"
  check_same_as_tool "$out/$build_kind-c-flipped-ÿ€.bmp" 0
  "$scratch/$build_kind/flip_cpp" --horizontal "$input" "$out/$build_kind-cpp-flipped.bmp"
  check_output "$out/$build_kind-cpp-flipped.bmp"
  check_same_as_tool "$out/$build_kind-cpp-flipped.bmp" 1
done
"$scratch/cmake-build/rescale" "$input" "$out/rescaled.bmp" 50
check_output "$out/rescaled.bmp"
[ "$(header_field "$out/rescaled.bmp" biWidth)" -eq $(( $(header_field "$input" biWidth) / 2 )) ] \
  || fail "rescaled.bmp is not half as wide as the input"
library=$(find "$libdir" -maxdepth 1 -name 'libCorvaneBMPFlip.so*' -print -quit)
python3 "$examples/flip.py" --library "$library" "$input" "$out/python-flipped-ÿ€.bmp"
check_output "$out/python-flipped-ÿ€.bmp"
check_same_as_tool "$out/python-flipped-ÿ€.bmp" 0

step "pack a .deb and unpack it into a scratch root"
(cd "$build" && cpack -G DEB -B "$scratch/package" >/dev/null)
deb=$(find "$scratch/package" -maxdepth 1 -name '*.deb' -print -quit)
[ -n "$deb" ] || fail "cpack made no .deb"
dpkg-deb --field "$deb" Package Version Depends
root=$scratch/root
dpkg -x "$deb" "$root"

expect() {  # expect DESCRIPTION FIND-ARGUMENTS...: at least one match below $root/usr
  local what=$1
  shift
  [ -n "$(find "$root/usr" "$@" -print -quit)" ] || fail "the package holds no $what"
}
expect "shared library" -type f -name 'libCorvaneBMPFlip.so.*.*'
expect "SONAME link" -type l -name 'libCorvaneBMPFlip.so.1'
expect "development link" -type l -name 'libCorvaneBMPFlip.so'
expect "image library" -type f -name 'libbmpimage.a'
expect "C header" -path '*/include/CorvaneBMPFlip.h'
expect "image library header" -path '*/include/corvane/bmp_image.h'
expect "bmpflip" -type f -path '*/bin/bmpflip' -perm -u+x
expect "CMake package" -path '*/cmake/CorvaneBMPFlip/CorvaneBMPFlipConfig.cmake'
expect "CMake package version file" -path '*/cmake/CorvaneBMPFlip/CorvaneBMPFlipConfigVersion.cmake'
expect "CMake targets file" -path '*/cmake/CorvaneBMPFlip/CorvaneBMPFlipTargets.cmake'
expect "pkg-config file" -path '*/pkgconfig/corvanebmpflip.pc'
expect "man page" -path '*/share/man/man1/bmpflip.1*'
soname_link=$(find "$root/usr" -name 'libCorvaneBMPFlip.so.1' -print -quit)
objdump -p "$soname_link" | grep -q 'SONAME *libCorvaneBMPFlip\.so\.1$' || fail "the library's SONAME is not libCorvaneBMPFlip.so.1"
"$root/usr/bin/bmpflip" "$input" "$out/packaged-flipped.bmp"
check_same_as_tool "$out/packaged-flipped.bmp" 0

echo "examples and package: all checks passed"
