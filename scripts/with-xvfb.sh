#!/usr/bin/env bash
# Runs a command on a virtual X screen of its own, managed by a real window
# manager (openbox), with private XDG directories. Xvfb picks a free display
# number itself (-displayfd), so tests running side by side never share a
# screen. Everything started here is stopped whatever happens.
# Usage: with-xvfb.sh [--screen WIDTHxHEIGHTxDEPTH] [--no-wm] [--compositor] COMMAND [ARGS...]
#   --no-wm        a bare X server (no window manager)
#   --compositor   also run xcompmgr, for windows whose transparency matters
set -uo pipefail
SCREEN=1920x1080x24
WM=1
COMPOSITOR=0
while [ $# -gt 0 ]; do
  case "$1" in
    --screen) SCREEN=$2; shift 2 ;;
    --no-wm) WM=0; shift ;;
    --compositor) COMPOSITOR=1; shift ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: with-xvfb.sh [--screen WxHxD] [--no-wm] [--compositor] command..." >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/xvfb.XXXXXX")
chmod 755 "$WORK"   # tests may run a program as another user on this screen
PIDS=()
cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${PIDS[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -9 "$pid" 2>/dev/null
  done
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# -ac: a program run as another user (tests of an unwritable install) may connect.
Xvfb -displayfd 3 -screen 0 "$SCREEN" -nolisten tcp -ac 3> "$WORK/display" 2> "$WORK/xvfb.log" &
PIDS+=($!)
for _ in $(seq 200); do
  [ -s "$WORK/display" ] && break
  kill -0 "${PIDS[0]}" 2>/dev/null || break
  sleep 0.05
done
[ -s "$WORK/display" ] || { echo "Xvfb did not start: $(cat "$WORK/xvfb.log")" >&2; exit 1; }
export DISPLAY=":$(tr -d ' \n' < "$WORK/display")"

# Private XDG directories: no user's settings, recent files or runtime leak in.
mkdir -p "$WORK/runtime" "$WORK/config" "$WORK/data" "$WORK/cache"
chmod 700 "$WORK/runtime"
export XDG_RUNTIME_DIR="$WORK/runtime" XDG_CONFIG_HOME="$WORK/config"
export XDG_DATA_HOME="$WORK/data" XDG_CACHE_HOME="$WORK/cache"
export QT_QPA_PLATFORM=xcb
unset SESSION_MANAGER

if [ $WM = 1 ]; then
  command -v openbox > /dev/null || { echo "with-xvfb.sh: openbox is not installed" >&2; exit 1; }
  openbox --sm-disable > "$WORK/openbox.log" 2>&1 &
  PIDS+=($!)
  # The window manager has taken over once it owns the screen's selection.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
fi
if [ $COMPOSITOR = 1 ]; then
  command -v xcompmgr > /dev/null || { echo "with-xvfb.sh: xcompmgr is not installed" >&2; exit 1; }
  xcompmgr > "$WORK/xcompmgr.log" 2>&1 &
  PIDS+=($!)
fi

"$@"
