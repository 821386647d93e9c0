#!/usr/bin/env bash
# Whole-process time of `phonometrica-cli response` against `analyse` on the same
# 20-20000 Hz recording (made on the simulated devices), as a ratio of medians,
# wall clock and CPU (user + system). Target: response <= 1.5 x analyse.
#
# usage: bench/analysis/response_vs_analyse.sh [CLI] [RUNS]
set -euo pipefail

cli=${1:-build/cli/phonometrica-cli}
runs=${2:-15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

PHONOMETRICA_SIMULATOR=1 "$cli" measure --input "Simulated microphone" --output "Simulated loudspeaker" \
  --fast --wav "$work/recording.wav" >/dev/null

# One line per run: wall and CPU (user + system) seconds, from the child's rusage.
timed() {
  local name=$1
  shift
  for _ in $(seq "$runs"); do
    /usr/bin/python3 - "$cli" "$@" <<'PY'
import os, subprocess, sys, time
start = time.monotonic()
child = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
_, status, usage = os.wait4(child.pid, 0)
print(f"{time.monotonic() - start:.4f} {usage.ru_utime + usage.ru_stime:.4f}")
PY
  done >"$work/$name"
}

timed analyse analyse "$work/recording.wav" --csv "$work/points.csv"
timed response response "$work/recording.wav" --csv "$work/response.csv"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
aw=$(cut -d' ' -f1 "$work/analyse" | median)
ac=$(cut -d' ' -f2 "$work/analyse" | median)
rw=$(cut -d' ' -f1 "$work/response" | median)
rc=$(cut -d' ' -f2 "$work/response" | median)
echo "analyse:  wall ${aw} s, cpu ${ac} s (median of $runs)"
echo "response: wall ${rw} s, cpu ${rc} s"
awk -v aw="$aw" -v ac="$ac" -v rw="$rw" -v rc="$rc" \
  'BEGIN { printf "response / analyse: wall %.2f, cpu %.2f (target <= 1.5)\n", rw / aw, rc / ac }'
