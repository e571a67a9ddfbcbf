#!/usr/bin/env bash
# Memory of the idle program with its overlays pre-created: PSS and private memory (USS) of the
# program and every process it started, summed. Runs it under its own Xvfb.
#   bench/idle_memory/run.sh [WIDTHxHEIGHT] [settle seconds]
# PSS shares library pages among every process mapping them, so other WebKit programs running on
# the machine lower it; USS is the part no other process shares.
set -euo pipefail
cd "$(dirname "$0")/../.."
size=${1:-1920x1080}
settle=${2:-20}
work=$(mktemp -d)
trap 'kill "${program:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/run" && chmod 700 "$work/run"

exec 3< <(Xvfb -displayfd 1 -screen 0 "${size}x24" -nolisten tcp -noreset 2>/dev/null & echo "pid $!")
read -r _ xvfb <&3
read -r number <&3
DISPLAY=":$number" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" \
  HOME="$work" NO_AT_BRIDGE=1 build/src/main/vistrel >"$work/log" 2>&1 &
program=$!
sleep "$settle"

descendants() { local p; for p in $(pgrep -P "$1"); do echo "$p"; descendants "$p"; done; }
pss=0 uss=0
printf '%-8s %-18s %10s %10s\n' pid process "PSS KiB" "USS KiB"
for p in "$program" $(descendants "$program"); do
  read -r p_pss p_uss < <(awk '/^Pss:/{pss=$2} /^Private_(Clean|Dirty):/{uss+=$2} END{print pss, uss}' "/proc/$p/smaps_rollup")
  printf '%-8s %-18s %10s %10s\n' "$p" "$(cat "/proc/$p/comm")" "$p_pss" "$p_uss"
  pss=$((pss + p_pss)) uss=$((uss + p_uss))
done
echo "total at $size: PSS $((pss / 1024)) MiB, USS $((uss / 1024)) MiB"
# PSS falls while other WebKit programs run; "alone" counts each resident page once, as PSS would on
# a machine where nothing else maps the same libraries (root only).
alone=$(python3 -c 'import sys; sys.path.insert(0, "tests/e2e"); from lib import processes
kib = processes.alone_kib([int(pid) for pid in sys.argv[1:]]); print("" if kib is None else kib // 1024)' \
  "$program" $(descendants "$program"))
[[ -z $alone ]] || echo "alone at $size: $alone MiB"
