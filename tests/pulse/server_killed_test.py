#!/usr/bin/env python3
"""The sound server dies in the middle of `phonometrica-cli measure`.

The measurement must end at once (no hang) with a clear message that carries
the server's own explanation, no points after the failure, and the part
measured so far written out: points and recording intact, the points being the
block peaks of that recording, the CSV's last line saying it was cut short, the
WAV tagged as partial; the deconvolved response, which a partial recording
cannot give, is named as not written. Runs on a private server (with-pulse.sh
--new), which it kills.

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
from output_removed_test import info_tags

KILL_AFTER_S = 9.0   # the sweep is a few seconds in
END_WITHIN_S = 5.0


def main():
    cli, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    csv, raw, wav, response = (os.path.join(out, name) for name in
                               ("killed.csv", "killed.raw", "killed.wav", "killed-response.csv"))
    for path in (csv, raw, wav, response):
        if os.path.exists(path):
            os.remove(path)
    with open(os.path.join(os.environ["PULSE_RUNTIME_PATH"], "pid")) as f:
        server = int(f.read())
    run = subprocess.Popen([cli, "measure", "--input", "Monitor of Measurement output",
                            "--output", "Virtual loudspeaker", "--gain-db", "-6", "--csv", csv, "--raw", raw, "--wav", wav, "--response", response],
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
    cut = re.search(r"The sound server stopped \([^)]+\): the measurement was cut at (\d+\.\d) s\.", lines[0])
    assert cut, lines
    assert lines[1] == "phonometrica-cli measure: not written, as the measurement was cut short: " + response, lines
    assert not os.path.exists(response)
    with open(csv) as f:
        assert f.read().strip().splitlines()[-1] == "# cut short: " + lines[0].split(": ", 1)[1]
    tags = info_tags(wav)
    print(tags)
    assert tags.get("IPRD") == f"killed (partial, cut at {cut.group(1)} s)", tags

    points = np.loadtxt(csv, delimiter=",", skiprows=1, ndmin=2)
    assert 50 < len(points) < 1001, len(points)
    x = np.fromfile(raw, dtype="<i2").astype(float)
    with open(wav, "rb") as f:
        assert f.read().find(x.astype("<i2").tobytes()) > 0, "the WAV does not hold the recording"
    line_up(x, points[:, 2])


if __name__ == "__main__":
    main()
