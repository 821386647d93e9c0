#!/usr/bin/env python3
"""Draws a microphone maker's response chart with matplotlib.

Writes PICTURE.png and PICTURE.json: the pixel box of the chart's frame
(20 Hz to 20 kHz across, -30 dB to +20 dB up; left/top/right/bottom edges,
y downwards) and the true level of the plotted curve at given frequencies.
"""
import json
import math
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

DPI = 100


def level(f):
    """A capsule's response: bass roll-off, presence peak, treble fall."""
    x = math.log10(f)
    roll_off = -6.0 / (1.0 + (f / 40.0) ** 2)
    peak = 5.0 * math.exp(-(((x - math.log10(9000.0)) / 0.18) ** 2))
    fall = -8.0 / (1.0 + (16000.0 / f) ** 4)
    return 1.5 + roll_off + peak + fall


def main(png_path, json_path):
    freqs = [20.0 * 1000.0 ** (i / 1999.0) for i in range(2000)]
    fig = plt.figure(figsize=(9.0, 4.2), dpi=DPI)
    ax = fig.add_axes([0.09, 0.14, 0.86, 0.74])
    ax.semilogx(freqs, [level(f) for f in freqs], color="#102060", linewidth=2.5 * 72.0 / DPI)
    ax.set_xlim(20, 20000)
    ax.set_ylim(-30, 20)
    ax.set_yticks(range(-30, 21, 10))
    ax.grid(True, which="major", color="#b0b0b0", linewidth=0.8)
    ax.grid(True, which="minor", color="#dddddd", linewidth=0.5)
    ax.set_xlabel("Frequency [Hz]")
    ax.set_ylabel("Level [dB]")
    ax.set_title("Free-field response, measurement capsule MC-7")
    fig.savefig(png_path, dpi=DPI)

    height = fig.get_size_inches()[1] * DPI
    (left, bottom), (right, top) = ax.transData.transform([(20, -30), (20000, 20)])
    samples = [20.0 * 1000.0 ** (c / 999.0) for c in range(0, 1000, 10)]
    with open(json_path, "w") as out:
        json.dump({"box": [left, height - top, right, height - bottom],
                   "truth": [[f, level(f)] for f in samples]}, out)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
