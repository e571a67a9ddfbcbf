#!/usr/bin/env bash
# Installs what the program needs (--program: build and run it), or what everything needs (no
# argument: the tests and benchmarks too, with the page tests' npm modules). Builds nothing.
# Idempotent and quick on a machine that already has it all.
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

build_packages=(
  build-essential cmake pkg-config ninja-build
  libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev libxrandr-dev libxext-dev libxrender-dev
  libnotify-dev
  libdbusmenu-glib-dev
  nlohmann-json3-dev libasio-dev libfmt-dev libcurl4-gnutls-dev libssl-dev
  libbrotli-dev libpng-dev libspng-dev libdeflate-dev zlib1g-dev
)
runtime_packages=(
  xvfb xauth dbus-x11 dunst libnotify-bin xdg-utils
  trayer
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xdotool xclip x11-utils x11-xserver-utils xcompmgr
  openbox fluxbox xfwm4 metacity
  xserver-xorg-core xserver-xorg-video-dummy
  imagemagick tesseract-ocr python3 procps nodejs chromium openssl
  desktop-file-utils
  systemd
  at-spi2-core libatspi2.0-0 libatk-bridge2.0-0
)

# systemd brings busctl, which dunstctl needs to read the notification history in the e2e tests
# (a container's Debian has no systemd).

# Not installed here: librsvg2-bin (rsvg-convert), needed only by scripts/render-icons.sh when
# the icon drawing changes; the rendered PNGs are committed.

wanted=("${build_packages[@]}" "${runtime_packages[@]}")
[ "${1:-}" = "--program" ] || wanted+=("${test_packages[@]}")

apt_install() {
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "$@"
}

# dpkg-query fails when it knows some names not at all; the installed ones are listed anyway.
installed=$({ dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null || true; } |
  awk '/install ok installed$/ {print $1}')
missing=()
for p in "${wanted[@]}"; do
  grep -qxF "$p" <<<"$installed" || missing+=("$p")
done
[ "${#missing[@]}" -eq 0 ] || apt_install "${missing[@]}"

if [ "${1:-}" = "--program" ]; then exit 0; fi

# Debian's nodejs comes without npm; other builds of it bring their own.
command -v npm >/dev/null || apt_install npm

# Page tests drive Debian's Chromium through playwright-core (no browser download). Installed
# again whenever what is there no longer matches package.json.
if ! (cd tests/pages && npm ls --all >/dev/null 2>&1); then
  (cd tests/pages && npm ci --no-audit --no-fund --silent)
fi
