#!/usr/bin/env bash
# Installs everything the build, the program and the tests need, then builds.
# Idempotent: safe to run again on a machine that already has it all.
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

build_packages=(
  build-essential cmake pkg-config ninja-build
  libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev libxrandr-dev libxext-dev
  libnotify-dev
  libdbusmenu-glib-dev
  nlohmann-json3-dev libasio-dev libfmt-dev libcurl4-openssl-dev libssl-dev
  libbrotli-dev libpng-dev libspng-dev libdeflate-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)
runtime_packages=(
  xvfb xauth dbus-x11 dunst libnotify-bin xdg-utils
)
test_packages=(
  xdotool xclip x11-utils x11-xserver-utils xcompmgr trayer
  xserver-xorg-core xserver-xorg-video-dummy
  imagemagick python3 procps nodejs chromium openssl
)

# Not installed here: librsvg2-bin (rsvg-convert), needed only by scripts/render-icons.sh when
# the icon drawing changes; the rendered PNGs are committed.

missing=()
for p in "${build_packages[@]}" "${runtime_packages[@]}" "${test_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Page tests drive Debian's Chromium through playwright-core (no browser download).
if [ ! -d tests/pages/node_modules/playwright-core ]; then
  (cd tests/pages && npm ci --no-audit --no-fund --silent)
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
