#!/usr/bin/env bash
# Renders the application icon (assets-src/icon.svg) into the committed PNGs. Run it by hand
# after changing the drawing; it needs rsvg-convert (Debian package librsvg2-bin).
# Renditions of 32 pixels and less leave the wordmark out and centre the art.
set -euo pipefail
cd "$(dirname "$0")/.."

source=assets-src/icon.svg
small=$(mktemp --suffix=.svg)
trap 'rm -f "$small"' EXIT
sed -e '/<g id="wordmark"/,/<\/g>/d' -e 's|<g id="art" transform="translate(0,-22)">|<g id="art">|' \
  "$source" >"$small"
grep -q 'id="wordmark"' "$small" && { echo "render-icons: wordmark not removed" >&2; exit 1; }

render() {  # svg size output
  mkdir -p "$(dirname "$3")"
  rsvg-convert --format=png --width="$2" --height="$2" --keep-aspect-ratio "$1" --output="$3"
}

render "$source" 512 web/assets/icon.png
render "$source" 256 icons/128x128@2x.png
render "$source" 128 icons/128x128.png
render "$small" 32 icons/32x32.png
render "$small" 32 icons/tray-32x32.png
render "$small" 16 icons/16x16.png
