#!/usr/bin/env python3
"""Another program plays a sweep during a measurement.

A second measurement that takes no lock (an older program, another tool)
plays the same signal into the loudspeaker a second after the measurement
started: the recording holds two sweeps and its curve is wrong. The
measurement must say so in one line and end with status 4, never 0. Runs on
a private server (with-pulse.sh --new / with-pipewire.sh --new).

usage: intruder_test.py CLI OUTDIR
"""
import os
import subprocess
import sys
import time

from fidelity_test import ATTEMPTS

SECOND_AFTER_S = 1.0
# The other program's stream at a part of the sink's level: the two sweeps
# together stay below full scale, the second still plainly there.
OTHER_VOLUME = "52000"
DEVICES = ["--input", "Monitor of Measurement output", "--output", "Virtual loudspeaker", "--gain-db", "-6"]


def main():
    cli, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    signal = os.path.join(out, "signal.wav")
    subprocess.run([cli, "signal", "--fmin", "20", "--fmax", "20000", "-o", signal, "--force"], check=True)
    for _ in range(ATTEMPTS):
        csv = os.path.join(out, "points.csv")
        run = subprocess.Popen([cli, "measure", *DEVICES, "--csv", csv, "--force"],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        time.sleep(SECOND_AFTER_S)
        other = subprocess.Popen(["paplay", "--device=speaker", "--volume=" + OTHER_VOLUME, signal])
        stdout, stderr = run.communicate(timeout=180)
        other.wait(timeout=60)
        print(stdout, stderr)
        # A busy machine may miss the server's cycles: the program says so, and
        # such a run proves nothing either way.
        if "Audio dropout" not in stderr:
            break
    assert run.returncode == 4, f"the measurement ended with {run.returncode}"
    lines = [line for line in stderr.splitlines() if "second sweep" in line or "not the measurement's sweep" in line]
    assert len(lines) == 1, stderr
    assert lines[0].startswith("phonometrica-cli measure: the recording holds "), lines[0]
    assert os.path.exists(csv), "the points are written all the same"


if __name__ == "__main__":
    main()
