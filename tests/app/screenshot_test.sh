#!/usr/bin/env bash
# Starts Phonometrica on a virtual X screen, takes a screenshot and checks that
# the main window shows the graph frame, in the graph's background colour, at
# its place. The screenshot stays in the build tree as an artifact.
# Usage: with-xvfb.sh screenshot_test.sh PROGRAM OUTPUT_PNG
set -uo pipefail
PROGRAM=$1
SHOT=$2
GRAPH_X=14 GRAPH_Y=115 GRAPH_W=1065 GRAPH_H=455   # control 1000 in the client area
WINDOW_W=1095 WINDOW_H=647
BACKGROUND="255,245,220"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/phono-shot.XXXXXX")
APP_PID=
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -f "$WORK/app.log" ] && tail -5 "$WORK/app.log" >&2
  exit 1
}

[ -n "${DISPLAY:-}" ] || fail "no X display: run me through scripts/with-xvfb.sh"

mkdir -p "$WORK/config"
XDG_CONFIG_HOME="$WORK/config" PHONOMETRICA_SIMULATOR=1 \
  QT_QPA_PLATFORM=xcb "$PROGRAM" > "$WORK/app.log" 2>&1 &
APP_PID=$!

INFO=
for _ in $(seq 600); do
  INFO=$(xwininfo -name Phonometrica 2>/dev/null) && break
  kill -0 "$APP_PID" 2>/dev/null || fail "Phonometrica ended: $(cat "$WORK/app.log")"
  sleep 0.1
done
[ -n "$INFO" ] || fail "the main window did not appear"
sleep 1.5   # first paint and a few meter ticks

# Where the window is now (Qt may still move it after mapping it).
locate() {
  INFO=$(xwininfo -name Phonometrica 2>/dev/null) || return 1
  X=$(awk '/Absolute upper-left X/ {print $4}' <<< "$INFO")
  Y=$(awk '/Absolute upper-left Y/ {print $4}' <<< "$INFO")
  W=$(awk '/Width:/ {print $2}' <<< "$INFO")
  H=$(awk '/Height:/ {print $2}' <<< "$INFO")
}

pixel() {  # x y -> "r,g,b"
  convert "$SHOT" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:
}
# The frame's most frequent colour is the graph background; just inside its right
# edge lies background, just outside it the dialog. A busy machine may need a
# moment for the first paint: a few screenshots are allowed.
check() {
  locate || { WHY="the main window is gone"; return 1; }
  [ "$W" = "$WINDOW_W" ] && [ "$H" = "$WINDOW_H" ] || { WHY="window is ${W}x${H}, not ${WINDOW_W}x${WINDOW_H}"; return 1; }
  import -display "$DISPLAY" -window root "$SHOT" || { WHY="no screenshot"; return 1; }
  DOMINANT=$(convert "$SHOT" -crop "${GRAPH_W}x${GRAPH_H}+$((X + GRAPH_X))+$((Y + GRAPH_Y))" +repage \
    -format %c histogram:info:- | sort -rn | head -1 | sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1,\2,\3/')
  [ "$DOMINANT" = "$BACKGROUND" ] || { WHY="graph frame's main colour is $DOMINANT, not $BACKGROUND"; return 1; }
  INSIDE=$(pixel $((X + GRAPH_X + GRAPH_W - 3)) $((Y + GRAPH_Y + GRAPH_H / 2)))
  OUTSIDE=$(pixel $((X + GRAPH_X + GRAPH_W + 2)) $((Y + GRAPH_Y + GRAPH_H / 2)))
  [ "$INSIDE" = "$BACKGROUND" ] || { WHY="inside the right edge: $INSIDE"; return 1; }
  [ "$OUTSIDE" != "$BACKGROUND" ] || { WHY="the graph spills past its frame"; return 1; }
}
SHOWN=0
for _ in $(seq 10); do
  if check; then SHOWN=1; break; fi
  sleep 1
done
[ $SHOWN = 1 ] || fail "$WHY"
echo "Main window at $X,$Y (${W}x${H}); graph frame in $BACKGROUND; screenshot $SHOT"
