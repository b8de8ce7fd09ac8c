#!/usr/bin/env bash
# Makes the Debian packages (libcorvanebmpflip1, libcorvanebmpflip-dev, bmpflip, python3-corvanebmpflip) in OUTPUT_DIR:
# configures BUILD_DIR for /usr (libraries in /usr/lib/<triplet>) with Debian's hardened build
# flags, builds only what the packages hold, and packs it with one cpack run. Two runs on one commit
# make the same bytes, in any build folder: the time stamps are the commit's (SOURCE_DATE_EPOCH,
# unless it is set already).
#
#   packaging/build_debian_packages.sh BUILD_DIR OUTPUT_DIR
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR OUTPUT_DIR" >&2
  exit 2
fi
source_root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1" "$2"
build=$(cd "$1" && pwd)
output=$(cd "$2" && pwd)
cd "$source_root"

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
with_preprocessor_flags() { echo "$(dpkg-buildflags --get "$1") $(dpkg-buildflags --get CPPFLAGS)"; }

cmake -S "$source_root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCORVANE_DEBIAN_PACKAGES=ON -DCORVANE_PYTHON_MODULE=ON -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCHMARKS=OFF \
  -DPython3_EXECUTABLE=/usr/bin/python3 \
  -DCMAKE_C_FLAGS="$(with_preprocessor_flags CFLAGS)" -DCMAKE_CXX_FLAGS="$(with_preprocessor_flags CXXFLAGS)" \
  -DCMAKE_SHARED_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_MODULE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j2 --target CorvaneBMPFlip bmpimage bmpflip corvanebmpflip_native debian_compressed_files >/dev/null
# cpack's report is kept in the build folder and shown when it fails: it warns, as intended, about
# the two maintainer scripts the library package does not have (cmake/DebianPackage.cmake).
(cd "$build" && cpack -G DEB -B "$output" >"$build/cpack.log" 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
rm -rf "$output/_CPack_Packages"
ls "$output"/*.deb
