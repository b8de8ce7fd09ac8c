#!/usr/bin/env bash
# Times bmpflip against copying the file with cat and against other ways to flip a BMP file
# (Pillow, ImageMagick, GraphicsMagick), on generated pictures of every depth, and prints one
# table: median wall time, ratio to cat, peak resident memory.
#
#   bench/compare.sh [BUILD_DIR]        (default: build, configured as Release)
#
# Needs hyperfine and GNU time (Debian: hyperfine, time); each peer is skipped with a note when it
# is not installed (python3-pil, imagemagick, graphicsmagick).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${RUNS:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in hyperfine /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "compare.sh needs $tool (apt-get install hyperfine time)" >&2; exit 1; }
done
cmake --build "$build" -j2 --target bmpflip make_bench_image >/dev/null
bmpflip=$build/bin/bmpflip

# Pillow comes with the system's Python (python3-pil), which need not be the first python3 on PATH.
pillow_python=/usr/bin/python3
peers=()
if "$pillow_python" -c 'import PIL' 2>/dev/null; then peers+=(pillow); else echo "note: Pillow not installed (python3-pil): skipped"; fi
if command -v convert >/dev/null && convert -version 2>/dev/null | grep -q ImageMagick; then peers+=(imagemagick)
else echo "note: ImageMagick not installed (imagemagick): skipped"; fi
if command -v gm >/dev/null; then peers+=(graphicsmagick); else echo "note: GraphicsMagick not installed (graphicsmagick): skipped"; fi

flip_command() {  # tool input output
  case $1 in
    cat) echo "cat '$2' > '$3'" ;;
    bmpflip) echo "'$bmpflip' '$2' '$3'" ;;
    pillow) echo "$pillow_python -c \"import sys; from PIL import Image; Image.open(sys.argv[1]).transpose(Image.Transpose.FLIP_TOP_BOTTOM).save(sys.argv[2])\" '$2' '$3'" ;;
    imagemagick) echo "convert '$2' -flip 'BMP3:$3'" ;;
    graphicsmagick) echo "gm convert '$2' -flip 'BMP3:$3'" ;;
  esac
}

median_ms() {  # command
  hyperfine --runs "$runs" --warmup 1 --style none --export-json "$work/run.json" "$1" >/dev/null 2>&1
  python3 -c "import json,statistics; print('%.1f' % (1000*statistics.median(json.load(open('$work/run.json'))['results'][0]['times'])))"
}

peak_mib() {  # command
  /usr/bin/time -f %M -o "$work/mem.txt" sh -c "$1" >/dev/null 2>&1
  awk '{printf "%.1f", $1/1024}' "$work/mem.txt"
}

printf '| side | depth | tool | median ms | x cat | peak MiB |\n|---:|---:|---|---:|---:|---:|\n'
for side in 1024 4096 8192; do
  for depth in 1 4 8 16 24 32; do
    input=$work/in-$side-$depth.bmp
    "$build/bin/make_bench_image" "$side" "$side" "$depth" "$input"
    tools=(cat bmpflip)
    [ "$side" -le 4096 ] && tools+=("${peers[@]}")
    cat_ms=
    for tool in "${tools[@]}"; do
      command=$(flip_command "$tool" "$input" "$work/out.bmp")
      ms=$(median_ms "$command")
      [ "$tool" = cat ] && cat_ms=$ms
      ratio=$(awk -v a="$ms" -v b="$cat_ms" 'BEGIN { printf "%.2f", a / b }')
      printf '| %s | %s | %s | %s | %s | %s |\n' "$side" "$depth" "$tool" "$ms" "$ratio" "$(peak_mib "$command")"
    done
    rm -f "$input" "$work/out.bmp"
  done
done
