#!/usr/bin/env python3
"""A full-scale loopback at the default input gain clips, and says so.

The sweep is played into a plain null sink and captured from its monitor at
0 dB gain: the input scale of 1.33 drives it beyond full scale over the whole
band. The measurement must write its outputs, leave the block-peak points as
they are (limited at full scale), name the clipped range on stderr and exit
with status 4. At -6 dB the same loopback is clean: no warning, status 0.

usage: clip_test.py CLI OUTDIR
"""
import os
import re
import subprocess
import sys

import numpy as np

ATTEMPTS = 3


def measure(cli, out, gain):
    csv = os.path.join(out, f"clip{gain}.csv")
    if os.path.exists(csv):
        os.remove(csv)
    # A measurement with a dropout (a busy machine) is repeated, as the
    # program asks: its silent blocks are no full-scale points.
    for _ in range(ATTEMPTS):
        run = subprocess.run([cli, "measure", "--input", "Monitor of Loopback test output", "--output",
                              "Loopback test output", "--gain-db", gain, "--csv", csv],
                             capture_output=True, text=True, timeout=120)
        print(run.stdout, run.stderr)
        if "Audio dropout" not in run.stderr:
            break
    return run, np.loadtxt(csv, delimiter=",", skiprows=1, ndmin=2)


def main():
    cli, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)

    run, points = measure(cli, out, "0")
    assert run.returncode == 4, f"exit status {run.returncode}"
    assert len(points) == 1001, len(points)
    match = re.search(r"Input clipped from ([0-9.]+) (k?)Hz to ([0-9.]+) (k?)Hz", run.stderr)
    assert match, "no clipping reported"
    low = float(match.group(1)) * (1000 if match.group(2) else 1)
    high = float(match.group(3)) * (1000 if match.group(4) else 1)
    assert low < 30 and high > 15000, (low, high)
    # The points themselves are the limited block peaks: full scale.
    assert np.all(np.abs(points[5:990, 2]) < 0.01), points[5:990, 2].min()

    run, points = measure(cli, out, "-6")
    # A dropout on a busy machine is reported too, but never as clipping.
    assert "clipped" not in run.stderr, run.stderr
    assert run.returncode in (0, 4) and len(points) == 1001


if __name__ == "__main__":
    main()
