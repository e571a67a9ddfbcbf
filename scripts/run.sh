#!/usr/bin/env bash
# Installs what the program needs, builds the program alone and starts it. Where there is no X
# display, starts a virtual one (Xvfb) with a D-Bus session, a notification daemon and a tray
# host first. A build folder that scripts/test.sh made is reused as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --program
[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVISTREL_BUILD_TESTS=OFF -DVISTREL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build --target vistrel

if [ -z "${DISPLAY:-}" ]; then
  echo "Sem display X: iniciando um display virtual (Xvfb) com uma sessão D-Bus."
  exec 3< <(Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null)
  read -r number <&3
  export DISPLAY=":$number"
  echo "Display virtual: $DISPLAY"
  exec dbus-run-session -- bash -c '
    dunst >/dev/null 2>&1 &
    trayer --edge top --align right --widthtype request --height 32 --transparent false >/dev/null 2>&1 &
    exec build/src/main/vistrel'
fi

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec dbus-run-session -- build/src/main/vistrel
fi
exec build/src/main/vistrel
