#!/usr/bin/env bash
# Renders the application icon's PNG sizes from varo.svg (the one drawing of the icon).
# Run it after editing the SVG and commit the PNGs with it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
for size in 48 128 256; do
  rsvg-convert --width "$size" --height "$size" "$here/varo.svg" --output "$here/varo-$size.png"
done
