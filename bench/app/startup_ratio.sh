#!/usr/bin/env bash
# Start-up to the first painted main window: Phonometrica against a bare Qt
# Widgets window, whole processes in interleaved pairs on a virtual X screen
# with its window manager; farm-bench prints the medians and the ratio.
# Usage: startup_ratio.sh BUILD_DIR [RUNS]
set -euo pipefail
BUILD=$(cd "$1" && pwd)
RUNS=${2:-21}
HERE=$(cd "$(dirname "$0")" && pwd)
CONFIG=$(mktemp -d "${TMPDIR:-/tmp}/phono-bench.XXXXXX")
trap 'rm -rf "$CONFIG"' EXIT
export XDG_CONFIG_HOME=$CONFIG PHONOMETRICA_SIMULATOR=1
exec bash "$HERE/../../scripts/with-xvfb.sh" --screen 1366x768x24 \
  farm-bench -n "$RUNS" --warmup 2 --timeout 600 --vs "$BUILD/bench/app/startup_bare_window" \
  -- "$BUILD/bench/app/startup_phonometrica"
