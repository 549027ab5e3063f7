#!/usr/bin/env bash
# Renders the two caption atlases of the editor from text:
#   captions-1x.png  1496 x 79 pixels
#   captions-2x.png  2992 x 158 pixels (the same captions at twice the resolution)
# Each atlas holds four panels side by side, one per edition, left to right:
# "SQ Encoder", "SQ Decoder", "QS Encoder", "QS Decoder", in black bold
# sans-serif on RGB (245, 245, 245), centred in their panel.
#
# The output is 8-bit RGB (PNG colour type 2), not interlaced, with no
# metadata: the same tools give the same bytes on every run. The PNGs are
# committed; run this again only to change the captions, then rebuild (the
# build embeds them into the plug-in).
#
# Needs Debian's imagemagick and fonts-dejavu-core.
#
#   velmor-plugins/plugins/spatial/ambivox/assets/render-captions.sh [OUTDIR]
set -euo pipefail

out="${1:-$(dirname "$0")}"
convert="${CONVERT:-/usr/bin/convert}"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
background="rgb(245,245,245)"
captions=("SQ Encoder" "SQ Decoder" "QS Encoder" "QS Decoder")

for need in "$convert" "$font"; do
  if [ ! -e "$need" ]; then
    echo "render-captions.sh: $need is missing (apt-get install imagemagick fonts-dejavu-core)" >&2
    exit 1
  fi
done

# render SCALE FILE: one atlas at SCALE times the natural panel size 374 x 79.
render() {
  local scale=$1 file=$2
  local width=$((374 * scale)) height=$((79 * scale)) points=$((52 * scale))
  local args=() caption
  for caption in "${captions[@]}"; do
    args+=('(' -size "${width}x${height}" "xc:${background}"
           -font "$font" -pointsize "$points" -fill black -gravity center
           -annotate +0+0 "$caption" ')')
  done
  "$convert" "${args[@]}" +append \
    -strip -depth 8 -interlace none \
    -define png:color-type=2 -define png:bit-depth=8 \
    -define png:exclude-chunks=all \
    -define png:compression-level=9 \
    "PNG24:${file}"
}

render 1 "$out/captions-1x.png"
render 2 "$out/captions-2x.png"
