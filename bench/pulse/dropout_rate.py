#!/usr/bin/env python3
"""Dropout rate of live measurements on a loaded machine.

Runs `phonometrica-cli measure` N times through the virtual loudspeaker of the
test server (run it under scripts/with-pulse.sh --new or
scripts/with-pipewire.sh --new) while two `nice -n 19` busy loops keep both
cores loaded, and finds the dropouts in each recording on its own, without
asking the program: runs of more than a few zero samples while the sweep plays
(the chain's output is never exactly zero there; a playback that falls behind
leaves such a gap too). Prints one line per measurement and the rate.

usage: dropout_rate.py CLI N OUTDIR [--no-load]
"""
import os
import subprocess
import sys

import numpy as np

RATE = 48000
CHORD_TO_SWEEP = 48000 + 2400
# Up to 15 kHz: above, the chain's low pass leaves 16-bit samples at zero.
SWEEP_CHECKED = int(960000 * np.log10(15000 / 20) / 3)
MIN_RUN = 8


def zero_runs(x):
    z = np.concatenate([[0], (x == 0).astype(np.int8), [0]])
    d = np.diff(z)
    starts, ends = np.nonzero(d == 1)[0], np.nonzero(d == -1)[0]
    return [(int(s), int(e - s)) for s, e in zip(starts, ends) if e - s > MIN_RUN]


def main():
    cli, count, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    load = "--no-load" not in sys.argv
    os.makedirs(out, exist_ok=True)
    hogs = []
    if load:
        hogs = [subprocess.Popen(["nice", "-n", "19", sys.executable, "-c", "while True: pass"]) for _ in range(2)]
    bad = 0
    try:
        for k in range(count):
            raw = os.path.join(out, f"m{k}.raw")
            run = subprocess.run([cli, "measure", "--input", "Monitor of Measurement output", "--output",
                                  "Virtual loudspeaker", "--gain-db", "-6", "--raw", raw],
                                 capture_output=True, text=True, timeout=180)
            x = np.fromfile(raw, dtype="<i2")
            chord = int(np.nonzero(x)[0][0])
            sweep = chord + CHORD_TO_SWEEP
            runs = [(s + sweep - chord, n) for s, n in zero_runs(x[sweep:sweep + SWEEP_CHECKED])]
            flagged = "dropout" in run.stderr.lower()
            dropped = bool(runs)
            bad += dropped
            print(f"{k:2d}: exit {run.returncode}, {len(runs)} gaps (s after the chord, samples) "
                  f"{[(round(s / RATE, 2), n) for s, n in runs[:6]]}, reported {'yes' if flagged else 'no'}",
                  flush=True)
    finally:
        for hog in hogs:
            hog.kill()
    server = subprocess.run(["pactl", "info"], capture_output=True, text=True).stdout
    name = next((l.split(":", 1)[1].strip() for l in server.splitlines() if l.startswith("Server Name")), "?")
    print(f"{name}: {bad} of {count} measurements with a dropout ({'loaded' if load else 'idle'})")


if __name__ == "__main__":
    main()
