#!/bin/sh
# Renders the PNG sizes of the icon (needs rsvg-convert, Debian librsvg2-bin). The 16-pixel one
# comes from vestamor-16.svg, drawn pixel by pixel for that size; the others from vestamor.svg.
# The PNG files are kept in the repository, so building needs no renderer.
set -eu
cd "$(dirname "$0")"
rsvg-convert -w 16 -h 16 vestamor-16.svg -o vestamor-16.png
for size in 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" vestamor.svg -o "vestamor-$size.png"
done
