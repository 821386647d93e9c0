#!/usr/bin/env bash
# Runs a command on a virtual X screen of its own, with a private runtime
# directory. Xvfb picks a free display number itself (-displayfd), so tests
# running side by side never share a screen.
# Usage: with-xvfb.sh [--screen WIDTHxHEIGHTxDEPTH] COMMAND [ARGS...]
set -uo pipefail
SCREEN=1920x1080x24
if [ "${1:-}" = "--screen" ]; then SCREEN=$2; shift 2; fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/xvfb.XXXXXX")
XVFB_PID=
cleanup() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 "$SCREEN" -nolisten tcp 3> "$WORK/display" 2> "$WORK/xvfb.log" &
XVFB_PID=$!
for _ in $(seq 200); do
  [ -s "$WORK/display" ] && break
  kill -0 "$XVFB_PID" 2>/dev/null || break
  sleep 0.05
done
[ -s "$WORK/display" ] || { echo "Xvfb did not start: $(cat "$WORK/xvfb.log")" >&2; exit 1; }
export DISPLAY=":$(tr -d ' \n' < "$WORK/display")"

mkdir -p "$WORK/runtime" && chmod 700 "$WORK/runtime"
XDG_RUNTIME_DIR="$WORK/runtime" QT_QPA_PLATFORM=xcb "$@"
