#!/usr/bin/env bash
# Whole-process time of `phonometrica-cli response` on a recording of four
# repeated sweeps against one of a single sweep (both made on the simulated
# devices), run in turn, as the median of the ratios, wall clock and CPU
# (user + system). Each sweep is deconvolved alone, so about 4x the single
# deconvolution is the expectation, plus the one search over the whole recording.
#
# usage: bench/analysis/repeat_cost.sh [CLI] [RUNS]
set -euo pipefail

cli=${1:-build/cli/phonometrica-cli}
runs=${2:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for n in 1 4; do
  PHONOMETRICA_SIMULATOR=1 "$cli" measure --input "Simulated microphone" --output "Simulated loudspeaker" \
    --fast --repeat "$n" --wav "$work/sweeps$n.wav" >/dev/null
done

/usr/bin/python3 - "$runs" "$cli" "$work" <<'PY'
import os, statistics, subprocess, sys, time
runs, cli, work = int(sys.argv[1]), sys.argv[2], sys.argv[3]

def timed(n):
    before = os.times()
    start = time.monotonic()
    subprocess.run([cli, "response", f"{work}/sweeps{n}.wav", "--csv", f"{work}/r{n}.csv"],
                   check=True, stderr=subprocess.DEVNULL)
    wall = time.monotonic() - start
    after = os.times()
    return wall, (after.children_user - before.children_user) + (after.children_system - before.children_system)

walls, cpus = [], []
for _ in range(runs):
    one, four = timed(1), timed(4)
    walls.append(four[0] / one[0])
    cpus.append(four[1] / one[1])
print(f"response, 4 sweeps / 1 sweep: wall {statistics.median(walls):.2f}x, cpu {statistics.median(cpus):.2f}x "
      f"(median of {runs})")
PY
