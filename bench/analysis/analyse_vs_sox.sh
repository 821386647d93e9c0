#!/usr/bin/env bash
# Whole-process time of `phonometrica-cli analyse --csv` on a saved 20-20000 Hz
# recording (made on the simulated devices) against `sox FILE -n stats`, which
# reads the same file and passes over every sample once: run in turn, the
# median of the rounds' ratios, wall clock and CPU. Target: analyse <= 1.5 x sox.
#
# usage: bench/analysis/analyse_vs_sox.sh [CLI] [RUNS]
set -euo pipefail

cli=${1:-build/cli/phonometrica-cli}
runs=${2:-21}
here=$(dirname "$0")
command -v sox >/dev/null || { echo "sox is needed (the sox package)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

PHONOMETRICA_SIMULATOR=1 "$cli" measure --input "Simulated microphone" --output "Simulated loudspeaker" \
  --fast --wav "$work/recording.wav" >/dev/null

recording=$(printf %q "$work/recording.wav")
/usr/bin/python3 "$here/interleaved.py" "$runs" \
  sox "sox $recording -n stats" \
  analyse "$(printf %q "$cli") analyse $recording --csv $(printf %q "$work/points.csv")"
