#!/usr/bin/env bash
# Whole-process time of `phonometrica-cli response` against `analyse` on the same
# 20-20000 Hz recording (made on the simulated devices), run in turn, as the
# median of the ratios, wall clock and CPU (user + system): the response alone,
# and the response with every view of the impulse response (group delay,
# minimum phase, waterfall, spectrogram; as CSV).
# Target: response <= 1.5 x analyse.
#
# usage: bench/analysis/response_vs_analyse.sh [CLI] [RUNS]
set -euo pipefail

cli=${1:-build/cli/phonometrica-cli}
runs=${2:-15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

PHONOMETRICA_SIMULATOR=1 "$cli" measure --input "Simulated microphone" --output "Simulated loudspeaker" \
  --fast --wav "$work/recording.wav" >/dev/null

# The commands in turn, median of the rounds' ratios to analyse, wall and CPU.
q() { printf %q "$1"; }
/usr/bin/python3 "$(dirname "$0")/interleaved.py" "$runs" \
  analyse "$(q "$cli") analyse $(q "$work/recording.wav") --csv $(q "$work/points.csv")" \
  response "$(q "$cli") response $(q "$work/recording.wav") --csv $(q "$work/response.csv")" \
  "response+views" "$(q "$cli") response $(q "$work/recording.wav") --csv $(q "$work/views.csv") \
--group-delay $(q "$work/gd.csv") --minimum-phase $(q "$work/mp.csv") --csd $(q "$work/csd.csv") \
--spectrogram $(q "$work/sg.csv")"
