#!/usr/bin/env bash
# Sets everything up (scripts/setup.sh) and starts Vistrel. Where there is no X display,
# starts a virtual one (Xvfb) with a D-Bus session, a notification daemon and a tray host first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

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
