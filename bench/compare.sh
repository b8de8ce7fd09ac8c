#!/usr/bin/env bash
# Times bmpflip against the floor a safe flip cannot beat (copy the file to a temporary name and
# rename it over the output: `cat IN > OUT.tmp && mv OUT.tmp OUT`), against a plain `cat IN > OUT`,
# and against other ways to flip a BMP file (Pillow, ImageMagick, GraphicsMagick), top to bottom and
# left to right, on generated pictures of every depth: at 8 bits with the standard table, which
# repeats colours, and with a table of distinct colours; at 16 bits with 5-6-5 masks and with 5-5-5
# words. Prints one table: median wall time, ratio to the safe copy, peak resident memory.
#
#   bench/compare.sh [BUILD_DIR]        (default: build, configured as Release)
#
# SIDES (default "1024 4096 8192") and RUNS (default 7) may be set in the environment; 16384 is
# timed at 24 bits only (an 805 MB file). Needs hyperfine and GNU time (Debian: hyperfine, time);
# each peer is skipped with a note when it is not installed (python3-pil, imagemagick,
# graphicsmagick). Peers run at 4096 and below.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${RUNS:-7}
sides=${SIDES:-1024 4096 8192}
work=$(mktemp -d "${BENCH_DIR:-/tmp}/corvane-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

for tool in hyperfine /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "compare.sh needs $tool (apt-get install hyperfine time)" >&2; exit 1; }
done
# make_bench_image lives with the benchmarks, which a build leaves out unless asked.
cmake -S . -B "$build" -DCORVANE_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j2 --target bmpflip make_bench_image >/dev/null
bmpflip=$build/bin/bmpflip

# Pillow comes with the system's Python (python3-pil), which need not be the first python3 on PATH.
pillow_python=/usr/bin/python3
peers=()
if "$pillow_python" -c 'import PIL' 2>/dev/null; then peers+=(pillow); else echo "note: Pillow not installed (python3-pil): skipped"; fi
if command -v convert >/dev/null && convert -version 2>/dev/null | grep -q ImageMagick; then peers+=(imagemagick)
else echo "note: ImageMagick not installed (imagemagick): skipped"; fi
if command -v gm >/dev/null; then peers+=(graphicsmagick); else echo "note: GraphicsMagick not installed (graphicsmagick): skipped"; fi

flip_command() {  # tool direction input output
  local pillow_turn=FLIP_TOP_BOTTOM magick_turn=-flip bmpflip_turn=--vertical
  if [ "$2" = horizontal ]; then pillow_turn=FLIP_LEFT_RIGHT magick_turn=-flop bmpflip_turn=--horizontal; fi
  case $1 in
    cat) echo "cat '$3' > '$4'" ;;
    safe-copy) echo "cat '$3' > '$4.tmp' && mv '$4.tmp' '$4'" ;;
    bmpflip) echo "'$bmpflip' $bmpflip_turn '$3' '$4'" ;;
    pillow) echo "$pillow_python -c \"import sys; from PIL import Image; Image.open(sys.argv[1]).transpose(Image.Transpose.$pillow_turn).save(sys.argv[2])\" '$3' '$4'" ;;
    imagemagick) echo "convert '$3' $magick_turn 'BMP3:$4'" ;;
    graphicsmagick) echo "gm convert '$3' $magick_turn 'BMP3:$4'" ;;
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

row() {  # side depth direction tool
  local command ms ratio
  command=$(flip_command "$4" "$3" "$input" "$work/out.bmp")
  ms=$(median_ms "$command")
  [ "$4" = safe-copy ] && floor_ms=$ms
  ratio=$(awk -v a="$ms" -v b="$floor_ms" 'BEGIN { printf "%.2f", a / b }')
  printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$1" "$2" "$3" "$4" "$ms" "$ratio" "$(peak_mib "$command")"
}

# A picture is DEPTH or DEPTH:KIND (make_bench_image's KIND); the table names it by its pixels.
picture_name() {
  case $1 in
    8) echo "8, repeated colours" ;;
    8:distinct) echo "8, distinct colours" ;;
    16) echo "16, 5-6-5" ;;
    16:555) echo "16, 5-5-5" ;;
    *) echo "$1" ;;
  esac
}

printf '| side | depth | direction | tool | median ms | x safe copy | peak MiB |\n|---:|---|---|---|---:|---:|---:|\n'
for side in $sides; do
  pictures=(1 4 8:distinct 8 16 16:555 24 32)
  [ "$side" -gt 8192 ] && pictures=(24)
  for picture in "${pictures[@]}"; do
    input=$work/in-$side-${picture/:/-}.bmp
    kind=()
    [[ $picture == *:* ]] && kind=("${picture#*:}")
    "$build/bin/make_bench_image" "$side" "$side" "${picture%%:*}" "$input" "${kind[@]}"
    for direction in vertical horizontal; do
      tools=(safe-copy cat bmpflip)
      [ "$side" -le 4096 ] && tools+=("${peers[@]}")
      for tool in "${tools[@]}"; do row "$side" "$(picture_name "$picture")" "$direction" "$tool"; done
    done
    rm -f "$input" "$work/out.bmp"
  done
done
