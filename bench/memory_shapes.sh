#!/usr/bin/env bash
# Measures the peak resident memory of bmpflip (GNU time, %M) on the shapes that hold the most
# pixels for their file or the longest rows, in each direction (--both too): one row of 200,000,000 32-bit
# pixels (800 MB); 16384 x 16384 at 24 bits (805 MB) written into a folder that allows no temporary
# file; a 54-byte file whose headers claim 20000 x 20000 at 24 bits; 16384 x 16384 at 24 bits cut
# to half its rows; 20000 x 20000 at 1 bit (50 MB) written into a folder that allows no temporary
# file; flipped onto themselves in a folder that allows no temporary file (so read from a copy in
# TMPDIR), a 54-byte file whose headers claim 16384 x 16384 at 32 bits and 4096 x 4096 at 24 bits
# (48 MiB); files cut short with --fill-missing, which flips them. Every peak must stay within
# 16 MiB. Prints one table; exits 1 when a peak is above it.
#
#   bench/memory_shapes.sh [BUILD_DIR]        (default: build)
#
# The big files are made sparse (rows of zeros) in BENCH_DIR (default /tmp) and removed at the end;
# the outputs take up to 1.2 GB at a time. The folder that allows no temporary file is one the
# user nobody cannot write, holding a target file nobody can write: run as root, so that the flip
# can run as nobody (setpriv).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
limit_kib=$((16 * 1024))
command -v /usr/bin/time >/dev/null || { echo "memory_shapes.sh needs GNU time (apt-get install time)" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "memory_shapes.sh runs as root, to flip as the user nobody" >&2; exit 1; }
cmake --build "$build" -j2 --target bmpflip >/dev/null
bmpflip=$(realpath "$build/bin/bmpflip")
work=$(mktemp -d "${BENCH_DIR:-/tmp}/corvane-memory.XXXXXX")
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir "$work/sealed"

# make_file PATH WIDTH HEIGHT DEPTH LENGTH: the headers (and a grey colour table at 1 to 8 bits)
# of a bottom-up picture, the file extended with zeros to LENGTH bytes, or cut to it.
make_file() {
  python3 - "$@" <<'PY'
import struct, sys
path, width, height, depth, length = sys.argv[1], *map(int, sys.argv[2:])
entries = 1 << depth if depth <= 8 else 0
table = b"".join(bytes((v, v, v, 0)) for v in (255 * i // max(entries - 1, 1) for i in range(entries)))
offset = 54 + len(table)
row = (width * depth + 31) // 32 * 4
size = min(offset + row * height, 2**32 - 1)
headers = struct.pack("<2sIHHI", b"BM", size, 0, 0, offset) + struct.pack(
    "<IiiHHIIiiII", 40, width, height, 1, depth, 0, row * height % 2**32, 3780, 3780, 0, 0)
with open(path, "wb") as f:
    f.write((headers + table)[:length])
    f.truncate(length)
PY
  chmod 644 "$1"
}

over=0
printf '| shape | file | output | direction | exit | peak MiB |\n|---|---:|---|---|---:|---:|\n'
# measure NAME INPUT OUTPUT_KIND DIRECTION [OPTIONS...]: OUTPUT_KIND is "folder" (a new file in a
# writable folder), "sealed" (an existing file in a folder nobody cannot write, flipped as nobody)
# or "self" (a copy of the input in that folder, flipped onto itself as nobody).
measure() {
  local name=$1 input=$2 source=$2 kind=$3 direction=$4 output status=0 peak
  shift 4
  local run=()
  if [ "$kind" = self ]; then
    chmod 755 "$work/sealed"
    cp "$input" "$work/sealed/self.bmp"
    chmod 666 "$work/sealed/self.bmp"
    chmod 555 "$work/sealed"
    input=$work/sealed/self.bmp
    output=$input
    run=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  elif [ "$kind" = sealed ]; then
    output=$work/sealed/out.bmp
    chmod 755 "$work/sealed"
    : >"$output"
    chmod 666 "$output"
    chmod 555 "$work/sealed"
    run=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  else
    output=$work/out.bmp
  fi
  /usr/bin/time -f %M -o "$work/peak.txt" "${run[@]}" "$bmpflip" "--$direction" "$@" "$input" "$output" \
    >/dev/null 2>"$work/stderr.txt" || status=$?
  peak=$(tail -n 1 "$work/peak.txt")
  [ "$peak" -le "$limit_kib" ] || over=1
  printf '| %s | %s | %s | %s | %s | %s |\n' "$name" "$(du -h --apparent-size "$source" | cut -f1)" "$kind" \
    "$direction" "$status" "$(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')"
  [ "$status" -eq 0 ] || sed 's/^/    /' "$work/stderr.txt" >&2
  chmod 755 "$work/sealed"
  rm -f "$work/out.bmp" "$work/sealed/out.bmp" "$work/sealed/self.bmp"
}

for direction in vertical horizontal both; do
  make_file "$work/row.bmp" 200000000 1 32 $((54 + 800000000))
  measure "1 x 200,000,000, 32 bits, one row" "$work/row.bmp" folder $direction
  rm -f "$work/row.bmp"

  make_file "$work/big.bmp" 16384 16384 24 $((54 + 16384 * 49152))
  measure "16384 x 16384, 24 bits" "$work/big.bmp" sealed $direction
  make_file "$work/big.bmp" 16384 16384 24 $((54 + 8192 * 49152 + 1000))
  measure "16384 x 16384, 24 bits, cut to half its rows" "$work/big.bmp" folder $direction --fill-missing
  rm -f "$work/big.bmp"

  make_file "$work/claim.bmp" 20000 20000 24 54
  measure "54 bytes claiming 20000 x 20000, 24 bits (--max-pixels 0)" "$work/claim.bmp" folder $direction \
    --max-pixels 0 --fill-missing
  rm -f "$work/claim.bmp"

  make_file "$work/bits.bmp" 20000 20000 1 $((62 + 2500 * 20000))
  measure "20000 x 20000, 1 bit" "$work/bits.bmp" sealed $direction
  rm -f "$work/bits.bmp"

  make_file "$work/claim.bmp" 16384 16384 32 54
  measure "54 bytes claiming 16384 x 16384, 32 bits, onto itself" "$work/claim.bmp" self $direction --fill-missing
  rm -f "$work/claim.bmp"

  make_file "$work/normal.bmp" 4096 4096 24 $((54 + 4096 * 12288))
  measure "4096 x 4096, 24 bits, onto itself" "$work/normal.bmp" self $direction
  rm -f "$work/normal.bmp"
done
exit $over
