#!/usr/bin/env python3
"""The sound server dies in the middle of `phonometrica-cli measure`.

The measurement must end at once (no hang) with a clear message that carries
the server's own explanation, no points after the failure, and the part
measured so far written out: points and recording intact, the points being the
block peaks of that recording. Runs on a private server (with-pulse.sh --new),
which it kills.

usage: server_killed_test.py CLI OUTDIR
"""
import os
import re
import signal
import subprocess
import sys
import time

import numpy as np

from fidelity_test import line_up

KILL_AFTER_S = 9.0   # the sweep is a few seconds in
END_WITHIN_S = 5.0


def main():
    cli, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    csv, raw = os.path.join(out, "killed.csv"), os.path.join(out, "killed.raw")
    for path in (csv, raw):
        if os.path.exists(path):
            os.remove(path)
    with open(os.path.join(os.environ["PULSE_RUNTIME_PATH"], "pid")) as f:
        server = int(f.read())
    run = subprocess.Popen([cli, "measure", "--input", "Monitor of Measurement output",
                            "--output", "Virtual loudspeaker", "--gain-db", "-6", "--csv", csv, "--raw", raw],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    time.sleep(KILL_AFTER_S)
    assert run.poll() is None, "the measurement ended before the server was killed"
    os.kill(server, signal.SIGKILL)
    killed = time.monotonic()
    stdout, stderr = run.communicate(timeout=60)
    took = time.monotonic() - killed
    print(stdout, stderr)
    print(f"ended {took:.2f} s after the server was killed")
    assert took < END_WITHIN_S, "the measurement hung after the server died"
    assert run.returncode != 0
    lines = stderr.strip().splitlines()
    # One line: what stopped, the server's own explanation in brackets, and
    # where the measurement was cut.
    assert re.search(r"The sound server stopped \([^)]+\): the measurement was cut at \d+\.\d s\.", lines[0]), lines

    points = np.loadtxt(csv, delimiter=",", skiprows=1, ndmin=2)
    assert 50 < len(points) < 1001, len(points)
    x = np.fromfile(raw, dtype="<i2").astype(float)
    line_up(x, points[:, 2])


if __name__ == "__main__":
    main()
