#!/usr/bin/env python3
"""The output device removed in the middle of `phonometrica-cli measure`.

A few seconds into the sweep the virtual loudspeaker the measurement plays
into is unloaded from the server. The measurement must say that the output
went away and when, exit with status 1, write the points measured before the
cut (never the silence after it as a curve) with a last line that says it was
cut short, and write the recording asked for with a name tag that says it is
partial. Runs on a private server (with-pulse.sh --new), which it changes.

usage: output_removed_test.py CLI OUTDIR
"""
import os
import re
import subprocess
import sys
import time

import numpy as np

from dropout_test import first_point, pactl
from fidelity_test import BLOCK, CHORD_TO_SWEEP, RATE

REMOVE_AFTER_S = 8.0  # the sweep is a few seconds in
SINK = "speaker"
LATENCY_POINTS = 5
# Said by the device layer as the output goes ("... went away at 6.3 s."), or
# found by the health check from the silence after it (with the frequency).
CUT = (r'The output device "?Virtual loudspeaker"? went away at ([0-9.]+) s'
       r'(?: \(\u2248 [0-9.]+ k?Hz\): the measurement was cut there)?(, after \d+ audio dropouts?)?\.?')


def remove_sink():
    for line in pactl("list", "short", "modules").splitlines():
        fields = line.split("\t")  # PipeWire's modules may have arguments over several lines
        if len(fields) > 2 and fields[0].isdigit() and f"sink_name={SINK} " in fields[2] + " ":
            pactl("unload-module", fields[0])
            return
    raise AssertionError("the virtual loudspeaker's module is not loaded")


def info_tags(path):
    """The WAV file's LIST INFO tags: {"IPRD": "...", ...}."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", "not a WAV file"
    tags, at = {}, 12
    while at + 8 <= len(data):
        chunk, size = data[at:at + 4], int.from_bytes(data[at + 4:at + 8], "little")
        if chunk == b"LIST" and data[at + 8:at + 12] == b"INFO":
            i = at + 12
            while i + 8 <= at + 8 + size:
                name, length = data[i:i + 4].decode(), int.from_bytes(data[i + 4:i + 8], "little")
                tags[name] = data[i + 8:i + 8 + length].split(b"\0")[0].decode("utf-8", "replace")
                i += 8 + length + (length & 1)
        at += 8 + size + (size & 1)
    return tags


def main():
    cli, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    csv, raw, wav = (os.path.join(out, "removed." + ext) for ext in ("csv", "raw", "wav"))
    for path in (csv, raw, wav):
        if os.path.exists(path):
            os.remove(path)
    run = subprocess.Popen([cli, "measure", "--input", "Monitor of Measurement output", "--output",
                            "Virtual loudspeaker", "--gain-db", "-6", "--csv", csv, "--raw", raw, "--wav", wav],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    time.sleep(REMOVE_AFTER_S)
    assert run.poll() is None, "the measurement ended before the output was removed"
    remove_sink()
    stdout, stderr = run.communicate(timeout=120)
    print(stdout, stderr)
    assert run.returncode == 1, f"exit status {run.returncode}"
    lines = stderr.strip().splitlines()
    match = re.fullmatch("phonometrica-cli measure: " + CUT, lines[0])
    assert match, lines

    with open(csv) as f:
        last = f.read().strip().splitlines()[-1]
    assert last == "# cut short: " + lines[0].split(": ", 1)[1], last
    points = np.loadtxt(csv, delimiter=",", skiprows=1, ndmin=2)
    assert 50 < len(points) < 1001, len(points)
    reported = float(match.group(1))
    tags = info_tags(wav)
    print(tags)
    assert tags.get("IPRD") == f"removed (partial, cut at {reported:.1f} s)", tags

    # A busy server may have dropped cycles before (each one silence in the
    # points and the recording): the checks below need them whole up to the cut.
    if match.group(2):
        print("dropouts before the cut: the recording is not checked against the cut's time")
        return
    # Nothing of the silence after the cut is drawn as a level (the first
    # points come before the sweep has reached the input, as in any measurement).
    assert points[LATENCY_POINTS:, 2].min() > -150, points[:, 2].min()

    # The cut is where the recording's sound ends, to the point (the device
    # layer reports the loss at once, so the recording may stop right there).
    x = np.fromfile(raw, dtype="<i2").astype(float)
    sweep = int(np.nonzero(x != 0)[0][0]) + CHORD_TO_SWEEP
    first = first_point(x, points[:, 2], sweep)
    silent = int(np.nonzero(x)[0][-1]) + 1
    assert abs(reported - (silent - first) / RATE) <= 2 * BLOCK / RATE + 0.05, (reported, (silent - first) / RATE)


if __name__ == "__main__":
    main()
