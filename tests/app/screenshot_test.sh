#!/usr/bin/env bash
# Starts Phonometrica on a virtual X screen, takes a screenshot and checks that
# the main window shows the graph frame, in the graph's background colour, at
# its own size where the program's map of its controls puts it. The screenshot
# stays in the build tree as an artifact.
# Usage: with-xvfb.sh screenshot_test.sh PROGRAM OUTPUT_PNG
set -uo pipefail
PROGRAM=$1
SHOT=$2
GRAPH_W=1065 GRAPH_H=455   # the graph's own size, which a 1280x800 screen leaves it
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
XDG_CONFIG_HOME="$WORK/config" PHONOMETRICA_SIMULATOR=1 PHONOMETRICA_WIDGET_MAP="$WORK/widgets.txt" \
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
  local graph
  graph=$(awk -F'\t' '$1 == "Phonometrica" && $2 == "graph" {print $3}' "$WORK/widgets.txt" 2>/dev/null)
  [ -n "$graph" ] || { WHY="the graph is not in the program's map"; return 1; }
  read -r GX GY GW GH <<< "$graph"
  [ "$GW" = "$GRAPH_W" ] && [ "$GH" = "$GRAPH_H" ] || { WHY="graph is ${GW}x${GH}, not ${GRAPH_W}x${GRAPH_H}"; return 1; }
  [ $((X + W)) -le 1280 ] && [ $((Y + H)) -le 800 ] || { WHY="window ${W}x${H} at $X,$Y leaves the screen"; return 1; }
  import -display "$DISPLAY" -window root "$SHOT" || { WHY="no screenshot"; return 1; }
  DOMINANT=$(convert "$SHOT" -crop "${GRAPH_W}x${GRAPH_H}+${GX}+${GY}" +repage \
    -format %c histogram:info:- | sort -rn | head -1 | sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1,\2,\3/')
  [ "$DOMINANT" = "$BACKGROUND" ] || { WHY="graph frame's main colour is $DOMINANT, not $BACKGROUND"; return 1; }
  INSIDE=$(pixel $((GX + GRAPH_W - 3)) $((GY + GRAPH_H / 2)))
  OUTSIDE=$(pixel $((GX + GRAPH_W + 2)) $((GY + GRAPH_H / 2)))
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
