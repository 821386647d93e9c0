#!/usr/bin/env python3
"""Two measurements on the same devices.

A second `phonometrica-cli measure` started while one runs on the same output
and input must be refused at once, naming the process that holds the devices,
and must not disturb the first, which stays exact (the fidelity test's check).
Then a measurement killed outright mid-sweep leaves its lock behind on disk;
the next measurement takes it over and runs to the end. Runs on a private
server (with-pulse.sh --new / with-pipewire.sh --new).

usage: concurrent_test.py CLI OUTDIR
"""
import os
import signal
import subprocess
import sys
import time

import numpy as np

from fidelity_test import ATTEMPTS, TOLERANCE_DB, deviation_from_analytic

SECOND_AFTER_S = 1.0   # as a user who clicks twice
REFUSED_WITHIN_S = 10.0  # far less than the sweep: the refusal does not wait for it
KILL_AFTER_S = 6.0
DEVICES = ["--input", "Monitor of Measurement output", "--output", "Virtual loudspeaker", "--gain-db", "-6"]


def measure(cli, out, name):
    csv, raw = os.path.join(out, name + ".csv"), os.path.join(out, name + ".raw")
    for path in (csv, raw):
        if os.path.exists(path):
            os.remove(path)
    return subprocess.Popen([cli, "measure", *DEVICES, "--csv", csv, "--raw", raw],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True), csv, raw


def exact(csv, raw):
    points = np.loadtxt(csv, delimiter=",", skiprows=1)
    assert points.shape == (1001, 3), points.shape
    x = np.fromfile(raw, dtype="<i2").astype(float)
    _, _, deviation, _ = deviation_from_analytic(x, points[:, 2])
    worst = np.abs(deviation).max()
    print(f"worst deviation from the analytic response {worst:.4f} dB")
    return worst <= TOLERANCE_DB


def two_at_once(cli, out):
    first, csv, raw = measure(cli, out, "first")
    time.sleep(SECOND_AFTER_S)
    started = time.monotonic()
    second, _, _ = measure(cli, out, "second")
    stdout, stderr = second.communicate(timeout=120)
    took = time.monotonic() - started
    print(stdout, stderr, f"second refused after {took:.2f} s")
    assert first.poll() is None, "the first measurement had ended: nothing was tested"
    assert took < REFUSED_WITHIN_S, "the second measurement was not refused at once"
    assert second.returncode == 1, second.returncode
    message = f"another measurement (PID {first.pid}, phonometrica-cli) is using Virtual loudspeaker"
    assert message in stderr.splitlines()[0], stderr
    assert not os.path.exists(os.path.join(out, "second.csv"))

    stdout, stderr = first.communicate(timeout=180)
    print(stdout, stderr)
    # A busy machine may miss the server's cycles: the program says so, and a
    # flagged run proves nothing about the second one's effect.
    return first.returncode, stderr, csv, raw


def stale_lock_taken_over(cli, out):
    killed, _, _ = measure(cli, out, "killed")
    time.sleep(KILL_AFTER_S)
    assert killed.poll() is None, "the measurement ended before it was killed"
    killed.send_signal(signal.SIGKILL)
    killed.communicate(timeout=30)
    lock_files = os.listdir(os.path.join(os.environ["XDG_RUNTIME_DIR"], "phonometrica"))
    assert any(name.startswith("output-Virtual_loudspeaker") for name in lock_files), lock_files
    for _ in range(ATTEMPTS):
        run, csv, raw = measure(cli, out, "after")
        stdout, stderr = run.communicate(timeout=180)
        print(stdout, stderr)
        assert "another measurement" not in stderr, "the dead process's lock was not taken over"
        if not (run.returncode == 4 and "Audio dropout" in stderr):
            break
    assert run.returncode == 0, run.returncode
    assert exact(csv, raw)


def main():
    cli, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for attempt in range(ATTEMPTS):
        status, stderr, csv, raw = two_at_once(cli, out)
        if not (status == 4 and "Audio dropout" in stderr):
            break
    assert status == 0, f"the first measurement ended with {status}"
    assert exact(csv, raw), "the second start disturbed the first measurement"
    stale_lock_taken_over(cli, out)


if __name__ == "__main__":
    main()
