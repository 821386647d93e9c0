"""Draws a maker-style microphone response chart from a known curve.

usage: make_chart.py CASE OUTDIR

Writes OUTDIR/CASE.png and OUTDIR/CASE.truth.csv (column, level in dB at the
tracer's column frequency 20 * 1000^(c/999) Hz) and prints the picture's box
"LEFT,TOP,RIGHT,BOTTOM": the pixel columns of the 20 Hz and 20 kHz lines and
the pixel rows of the +20 dB and -30 dB lines, as edge coordinates.
"""
import math
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.ticker import AutoMinorLocator, FixedLocator, NullFormatter  # noqa: E402


def capsule(f):
    """A small-diaphragm capsule: bass roll-off, presence peak, treble fall."""
    lg = math.log10(f)
    bass = -10.0 * math.log10(1.0 + (35.0 / f) ** 4)
    peak = 6.0 * math.exp(-(((lg - 3.9) / 0.22) ** 2))
    treble = -10.0 * math.log10(1.0 + (f / 17000.0) ** 6)
    return 2.0 + bass + peak + treble


def dipped(f):
    """A gently tilted response with a broad dip in the mids."""
    lg = math.log10(f)
    return -4.0 + 3.0 * (lg - 3.0) - 5.0 * math.exp(-(((lg - 2.7) / 0.3) ** 2))


def nearly_flat(f):
    """Within a decibel of 0 dB: lies along the 0 dB grid line."""
    lg = math.log10(f)
    return 0.6 * math.sin(2.0 * lg)


def rolled_off(f):
    """Bass roll-off to -3.3 dB at 20 Hz, presence peak, treble fall."""
    lg = math.log10(f)
    return 1.5 - 6.0 / (1.0 + (f / 40.0) ** 2) + 5.0 * math.exp(-(((lg - math.log10(9000.0)) / 0.18) ** 2)) - \
        8.0 / (1.0 + (16000.0 / f) ** 4)


LIGHT_GRID = {"major": ("#b0b0b0", 1.0), "minor": ("#e0e0e0", 0.8)}
DARK_GRID = {"major": ("#000000", 1.0), "minor": ("#808080", 0.8)}

# name: curve, line width in pixels, colour, grid, dots per inch, size in inches,
# axis limits (Hz, dB)
CASES = {
    "light_2px": (capsule, 2.0, "#1f3fbf", LIGHT_GRID, 100, (11.0, 4.6), (10, 40000), (-40, 30)),
    "light_3px": (dipped, 3.0, "#c01010", LIGHT_GRID, 130, (9.0, 4.0), (20, 20000), (-30, 20)),
    "light_2px_small": (capsule, 2.0, "#000000", LIGHT_GRID, 80, (10.0, 4.0), (15, 25000), (-35, 25)),
    "dark_3px": (dipped, 3.0, "#0030d0", DARK_GRID, 110, (10.5, 4.2), (10, 40000), (-40, 30)),
    "frame_and_lines_at_ends": (rolled_off, 2.5, "#102060", LIGHT_GRID, 100, (9.0, 4.2), (20, 20000), (-30, 20)),
    "dark_1_5px_on_grid": (nearly_flat, 1.5, "#0030d0", DARK_GRID, 100, (10.0, 4.0), (20, 20000), (-30, 20)),
}


# Dark vertical lines drawn across the curve near the chart's ends, besides
# the frame that lies on 20 Hz and 20 kHz when the limits are those.
DARK_LINES = {"frame_and_lines_at_ends": (21.0, 25.0, 31.5, 16000.0, 19000.0)}


def column_frequency(column):
    return 20.0 * 1000.0 ** (column / 999.0)


def draw(case, outdir):
    curve, width_px, colour, grid, dpi, size, xlim, ylim = CASES[case]
    fig = plt.figure(figsize=size, dpi=dpi, facecolor="white")
    ax = fig.add_axes([0.08, 0.14, 0.88, 0.74])
    ax.set_xscale("log")
    ax.set_xlim(*xlim)
    ax.set_ylim(*ylim)
    ax.yaxis.set_major_locator(FixedLocator(range(ylim[0], ylim[1] + 1, 10)))
    ax.yaxis.set_minor_locator(AutoMinorLocator(5))
    ax.xaxis.set_minor_formatter(NullFormatter())
    ax.grid(True, which="major", color=grid["major"][0], linewidth=grid["major"][1] * 72.0 / dpi)
    ax.grid(True, which="minor", color=grid["minor"][0], linewidth=grid["minor"][1] * 72.0 / dpi)
    ax.set_axisbelow(True)
    for f in DARK_LINES.get(case, ()):
        ax.axvline(f, color="#000000", linewidth=1.5 * 72.0 / dpi, zorder=3)
    ax.set_xlabel("Frequency (Hz)")
    ax.set_ylabel("Sensitivity (dB)")
    ax.set_title("Free-field response, capsule %s" % case)
    points = 2000
    lo, hi = math.log10(xlim[0]), math.log10(xlim[1])
    freqs = [10 ** (lo + (hi - lo) * i / (points - 1)) for i in range(points)]
    ax.plot(freqs, [curve(f) for f in freqs], color=colour, linewidth=width_px * 72.0 / dpi,
            solid_capstyle="butt")
    fig.canvas.draw()
    height = fig.canvas.get_width_height()[1]
    x20, y_top = ax.transData.transform((20.0, 20.0))
    x20k, y_bottom = ax.transData.transform((20000.0, -30.0))
    # Display coordinates run upwards from the bottom edge; a one-pixel line at
    # display x covers [x - 0.5, x + 0.5), the pixel whose left edge is x - 0.5.
    box = (x20 - 0.5, height - y_top - 0.5, x20k - 0.5, height - y_bottom - 0.5)
    fig.savefig(os.path.join(outdir, case + ".png"), dpi=dpi, facecolor="white")
    plt.close(fig)
    with open(os.path.join(outdir, case + ".truth.csv"), "w") as out:
        for column in range(1000):
            out.write("%d,%.6f\n" % (column, curve(column_frequency(column))))
    print("%.4f,%.4f,%.4f,%.4f" % box)


if __name__ == "__main__":
    draw(sys.argv[1], sys.argv[2])
