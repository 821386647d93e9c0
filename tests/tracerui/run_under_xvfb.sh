#!/usr/bin/env bash
# Runs a test program on a virtual X screen of its own (1920 x 1080), with a
# private configuration and runtime directory.
# Usage: run_under_xvfb.sh PROGRAM [ARGS...]
set -uo pipefail
WORK=$(mktemp -d "${TMPDIR:-/tmp}/curvi-xvfb.XXXXXX")
XVFB_PID=
cleanup() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

for n in $(seq 141 190); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { DISPLAY_NUM=$n; break; }
done
[ -n "${DISPLAY_NUM:-}" ] || { echo "no free X display" >&2; exit 1; }
Xvfb ":$DISPLAY_NUM" -screen 0 1920x1080x24 -nolisten tcp > "$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
export DISPLAY=":$DISPLAY_NUM"
for _ in $(seq 100); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo > /dev/null 2>&1 || { echo "Xvfb did not start: $(cat "$WORK/xvfb.log")" >&2; exit 1; }

mkdir -p "$WORK/runtime" && chmod 700 "$WORK/runtime"
XDG_RUNTIME_DIR="$WORK/runtime" QT_QPA_PLATFORM=xcb "$@"
