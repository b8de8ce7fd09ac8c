#!/usr/bin/env bash
# Remakes docs/flip-before-after.png: samples/arrow.bmp beside its top-to-bottom flip, made with the
# project's own bmpflip and put side by side with ImageMagick's convert.
#
#   docs/make-flip-picture.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$build/bin/bmpflip" "$root/samples/arrow.bmp" "$scratch/flipped.bmp"
# Enlarged three times without smoothing, on a light grey card with a gap between the pictures.
convert -background '#e8e8e8' \
  \( "$root/samples/arrow.bmp" -scale 300% \) \
  \( -size 32x1 xc:'#e8e8e8' \) \
  \( "$scratch/flipped.bmp" -scale 300% \) \
  +append -bordercolor '#e8e8e8' -border 16 \
  -define png:exclude-chunks=date,time -strip \
  "$root/docs/flip-before-after.png"
echo "wrote docs/flip-before-after.png"
