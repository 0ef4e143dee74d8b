#!/usr/bin/env bash
# Renders the program's icon (app/resources/vipcheckin.mvg, ImageMagick's
# vector drawing language) to the PNG sizes desktops and the window use and to
# one multi-size vipcheckin.ico for the Windows build. The results are
# committed; run this again after changing the drawing. Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/../app/resources"
drawing=$(grep -v -e '^#' -e '^viewbox' vipcheckin.mvg)
big=$(mktemp --suffix=.png)
trap 'rm -f "$big"' EXIT
# Drawn four times larger and scaled down, so the edges are smooth.
convert -size 1024x1024 xc:none -draw "scale 4,4 $drawing" "$big"
sizes=(16 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
  convert "$big" -filter Lanczos -resize "${size}x${size}" -depth 8 -strip -define png:exclude-chunks=date,time \
    "vipcheckin-$size.png"
done
files=()
for size in "${sizes[@]}"; do files+=("vipcheckin-$size.png"); done
convert "${files[@]}" -depth 8 vipcheckin.ico
