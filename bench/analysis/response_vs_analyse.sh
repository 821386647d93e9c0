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

# The commands in turn, A B C A B C ..., so that a drift in the machine's speed
# falls on all; each round gives ratios to analyse, and the medians are
# reported. One line per round: analyse wall, cpu, response wall, cpu, response
# with the views wall, cpu (seconds; cpu is user + system from the child's rusage).
/usr/bin/python3 - "$runs" "$cli" "$work" <<'PY' >"$work/pairs"
import os, subprocess, sys, time
runs, cli, work = int(sys.argv[1]), sys.argv[2], sys.argv[3]
recording = f"{work}/recording.wav"
commands = ([cli, "analyse", recording, "--csv", f"{work}/points.csv"],
            [cli, "response", recording, "--csv", f"{work}/response.csv"],
            [cli, "response", recording, "--csv", f"{work}/views.csv", "--group-delay", f"{work}/gd.csv",
             "--minimum-phase", f"{work}/mp.csv", "--csd", f"{work}/csd.csv", "--spectrogram", f"{work}/sg.csv"])

def timed(command):
    start = time.monotonic()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    return time.monotonic() - start, usage.ru_utime + usage.ru_stime

for command in commands:  # warm-up: page cache and dynamic loader
    timed(command)
for _ in range(runs):
    print(" ".join(f"{w:.4f} {c:.4f}" for w, c in (timed(command) for command in commands)))
PY

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column() { awk -v c="$1" '{ print $c }' "$work/pairs" | median; }
ratio() { awk -v a="$1" -v b="$2" '{ print $b / $a }' "$work/pairs" | median; }
echo "analyse:  wall $(column 1) s, cpu $(column 2) s (median of $runs)"
echo "response: wall $(column 3) s, cpu $(column 4) s"
echo "response + views: wall $(column 5) s, cpu $(column 6) s"
echo "response / analyse, median of the rounds' ratios: wall $(ratio 1 3), cpu $(ratio 2 4) (target <= 1.5)"
echo "response + views / analyse: wall $(ratio 1 5), cpu $(ratio 2 6)"
