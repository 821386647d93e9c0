#!/usr/bin/env bash
# Start-up to the first painted main window: Phonometrica (or Curvitrace)
# against a bare Qt Widgets window, whole processes in interleaved pairs on a
# virtual X screen with its window manager; farm-bench prints the medians and
# the ratio.
# Usage: startup_ratio.sh BUILD_DIR [RUNS] [phonometrica|curvitrace]
set -euo pipefail
BUILD=$(cd "$1" && pwd)
RUNS=${2:-21}
case "${3:-phonometrica}" in
  phonometrica) PROGRAM=$BUILD/bench/app/startup_phonometrica ;;
  curvitrace) PROGRAM=$BUILD/bench/tracer/startup_curvitrace ;;
  *) echo "startup_ratio.sh: no start-up bench for '$3'" >&2; exit 2 ;;
esac
HERE=$(cd "$(dirname "$0")" && pwd)
CONFIG=$(mktemp -d "${TMPDIR:-/tmp}/phono-bench.XXXXXX")
trap 'rm -rf "$CONFIG"' EXIT
export XDG_CONFIG_HOME=$CONFIG PHONOMETRICA_SIMULATOR=1
exec bash "$HERE/../../scripts/with-xvfb.sh" --screen 1366x768x24 \
  farm-bench -n "$RUNS" --warmup 2 --timeout 600 --vs "$BUILD/bench/app/startup_bare_window" \
  -- "$PROGRAM"
