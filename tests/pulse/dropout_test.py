#!/usr/bin/env python3
"""A dropout made on demand in the middle of `phonometrica-cli measure`.

A few seconds into the sweep the sound stops for 50 ms while the null sink
behind the virtual loudspeaker goes on running, so the input hears a gap of
silence, as when a server misses its cycles. On PulseAudio the virtual
loudspeaker (the filter sink the measurement plays into) is suspended; PipeWire
keeps a filter sink that is in use running through a suspend request, so there
the measurement's own playback stream is muted instead. The measurement must go on to the end, write every output it was asked
for, report the dropout on stderr with the time into the sweep where the gap is
in its own recording, and exit with status 4.

usage: dropout_test.py CLI OUTDIR
"""
import os
import re
import subprocess
import sys
import time

import numpy as np

from fidelity_test import BLOCK, CHORD_TO_SWEEP, RATE, block_peaks_db

GAP_AFTER_S = 8.0  # the sweep is a few seconds in
GAP_S = (0.05, 0.1, 0.2)  # a longer one each time no gap was made
SINK = "speaker"


def pactl(*args):
    return subprocess.run(["pactl", *args], check=True, timeout=10, capture_output=True, text=True).stdout


def measurement_stream():
    """The playback stream of the measurement: the one a client owns (the
    filter's own streams belong to the server)."""
    for line in pactl("list", "short", "sink-inputs").splitlines():
        fields = line.split("\t")
        if fields[2] != "-":
            return fields[0]
    raise AssertionError("the measurement has no playback stream")


def silence(seconds):
    if os.environ.get("PHONO_SOUND_SERVER") == "pipewire":
        stream = measurement_stream()
        pactl("set-sink-input-mute", stream, "1")
        time.sleep(seconds)
        pactl("set-sink-input-mute", stream, "0")
    else:
        pactl("suspend-sink", SINK, "1")
        time.sleep(seconds)
        pactl("suspend-sink", SINK, "0")


def first_gap(x, start):
    """Start of the first run of more than 32 zero samples after `start`."""
    zero = np.concatenate([(x[start:] == 0).astype(np.int8), [0]])
    run = 0
    for i, z in enumerate(zero):
        run = run + 1 if z else 0
        if run > 32:
            return start + i - run + 1
    return None


def first_point(x, levels, sweep):
    """The sample where the block of the first point begins: where the
    recording's block peaks match the points (the blocks of the gap itself,
    digital silence in 16 bits, left out by the median)."""
    usable = min(len(levels), (len(x) - sweep - 32) // BLOCK)

    def mismatch(first):
        d = block_peaks_db(x, first, usable)[20:] - levels[20:usable]
        return np.median(np.abs(d - np.median(d)))
    coarse = min(range(sweep - 8 * BLOCK, sweep, 16), key=mismatch)
    first = min(range(coarse - 16, coarse + 17), key=mismatch)
    assert mismatch(first) < 0.01, "the points are not the recording's block peaks"
    return first


def measure_with_gap(cli, csv, raw, seconds):
    for path in (csv, raw):
        if os.path.exists(path):
            os.remove(path)
    run = subprocess.Popen([cli, "measure", "--input", "Monitor of Measurement output", "--output", "Virtual loudspeaker",
                            "--gain-db", "-6", "--csv", csv, "--raw", raw],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    time.sleep(GAP_AFTER_S)
    assert run.poll() is None, "the measurement ended before the dropout"
    silence(seconds)
    stdout, stderr = run.communicate(timeout=120)
    print(stdout, stderr)
    return run.returncode, stderr


def main():
    cli, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    csv, raw = os.path.join(out, "dropout.csv"), os.path.join(out, "dropout.raw")
    # A server may ride over a short suspension without a gap reaching the input;
    # that run proves nothing either way, so the gap is made again, longer. A gap
    # in the recording must always be reported.
    for silence_s in GAP_S:
        status, stderr = measure_with_gap(cli, csv, raw, silence_s)
        x = np.fromfile(raw, dtype="<i2").astype(float)
        sweep = int(np.nonzero(x != 0)[0][0]) + CHORD_TO_SWEEP
        gap = first_gap(x, sweep)
        if gap is not None or status != 0:
            break
        print(f"a {silence_s * 1000:.0f} ms silence left no gap in the recording; again, longer")
    assert gap is not None, "no gap in the recording: the dropout was not made"
    assert status == 4, f"exit status {status}"

    points = np.loadtxt(csv, delimiter=",", skiprows=1, ndmin=2)
    assert len(points) == 1001, len(points)
    first = first_point(x, points[:, 2], sweep)
    gap_s = (gap - first) / RATE
    print(f"gap in the recording at {gap_s:.2f} s into the points")

    match = re.search(r"Audio dropout at ([0-9.]+) s \(\u2248 ([0-9.]+) (k?)Hz\)", stderr)
    assert match, "no dropout reported"
    reported = float(match.group(1))
    # The report is to the point (20 ms); the gap's silence may begin up to a
    # block before its first zero sample.
    assert abs(reported - gap_s) <= 2 * BLOCK / RATE + 0.05, (reported, gap_s)
    assert "repeat the measurement" in stderr


if __name__ == "__main__":
    main()
