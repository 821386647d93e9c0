"""Draws loudspeaker datasheet charts of several styles from known curves.

usage: make_any_chart.py CASE OUTDIR

Writes OUTDIR/CASE.png and OUTDIR/CASE.json: the axis points a user would click
(picture pixels, x right and y down, pixel i covering [i, i + 1)) with their
values, and for each curve its colour, name and true values (frequency, value,
phase in degrees where the curve is minimum phase).
"""
import cmath
import json
import math
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy  # noqa: E402
from PIL import Image  # noqa: E402


def biquad_highpass(f, f0, q):
    s = 1j * f / f0
    return s * s / (s * s + s / q + 1)


def biquad_lowpass(f, f0, q):
    s = 1j * f / f0
    return 1 / (s * s + s / q + 1)


def shelf(f, fz, fp):
    """A first-order shelf, zero and pole on the left half-plane: minimum phase."""
    return (1 + 1j * f / fz) / (1 + 1j * f / fp)


def driver(f, tilt=0.0):
    """A woofer's on-axis response: minimum phase, as a complex value."""
    h = biquad_highpass(f, 55.0, 0.8) * biquad_lowpass(f, 4500.0 * (1 - tilt), 0.9) * shelf(f, 800.0, 1600.0)
    return h


def spl(f, tilt=0.0, level=92.0):
    return level + 20 * math.log10(abs(driver(f, tilt)))


def phase_of(factors):
    """Unwrapped phase in degrees of a product of factors, each within +-180."""
    return sum(math.degrees(cmath.phase(x)) for x in factors)


def impedance(f):
    re, fs, qms, qes, le = 6.2, 42.0, 3.5, 0.45, 0.0006
    res = re * qms / qes
    w = 2 * math.pi * f
    z = re + res / (1 + 1j * qms * (f / fs - fs / f)) + 1j * w * le
    return abs(z)


GREY_GRID = {"major": "#b0b0b0", "minor": "#dddddd"}


def plain(ax, grid):
    ax.grid(True, which="major", color=grid["major"], linewidth=0.8)
    ax.grid(True, which="minor", color=grid["minor"], linewidth=0.5)
    ax.set_axisbelow(True)


def log_frequencies(lo, hi, n=3000):
    a, b = math.log10(lo), math.log10(hi)
    return [10 ** (a + (b - a) * i / (n - 1)) for i in range(n)]


# Each case: x limits, y limits, log y, curves (function, colour, name, width in
# pixels, line style), a legend box, dots per inch, size in inches, the points
# clicked on each axis (two x values, two y values).
def case_table():
    spl_curve = (lambda f: spl(f), "#1f5fbf", "on-axis", 2.0, "-")
    return {
        "spl": dict(xlim=(10, 40000), ylim=(40, 110), logy=False, curves=[spl_curve], legend=False,
                    dpi=100, size=(12.0, 6.0), xclicks=(10, 40000), yclicks=(40, 110)),
        "impedance": dict(xlim=(10, 20000), ylim=(1, 100), logy=True,
                          curves=[(impedance, "#c0281c", "impedance", 2.0, "-")], legend=False,
                          dpi=100, size=(11.0, 6.0), xclicks=(10, 10000), yclicks=(1, 100)),
        "three_crossing": dict(xlim=(10, 40000), ylim=(40, 110), logy=False, curves=[
            (lambda f: spl(f), "#1f77b4", "0 deg", 2.0, "-"),
            (lambda f: spl(f, 0.45, 94.0), "#ff7f0e", "30 deg", 2.0, "--"),
            (lambda f: spl(f, 0.75, 95.5), "#2ca02c", "60 deg", 2.0, "-")], legend=True,
            dpi=110, size=(14.0, 7.0), xclicks=(100, 10000), yclicks=(50, 100)),
        "neighbours": dict(xlim=(20, 20000), ylim=(60, 100), logy=False, curves=[
            (lambda f: spl(f, 0.0, 85.0), "#2060c0", "blue", 1.3, "-"),
            (lambda f: 85.0 + 5.0 * math.sin(2.2 * math.log10(f)) - 2.0, "#20a0c0", "teal", 1.3, "-")],
            legend=False, dpi=100, size=(10.0, 5.0), xclicks=(20, 20000), yclicks=(60, 100)),
        "dark_on_grey": dict(xlim=(20, 20000), ylim=(-30, 20), logy=False, curves=[
            (lambda f: spl(f, 0.0, 0.0) - 0.0, "#000000", "capsule", 2.5, "-")], legend=False,
            dpi=100, size=(11.0, 4.6), xclicks=(20, 20000), yclicks=(-30, 20)),
        "rotated": dict(xlim=(10, 40000), ylim=(40, 110), logy=False, curves=[spl_curve], legend=False,
                        dpi=100, size=(12.0, 6.0), xclicks=(10, 40000), yclicks=(40, 110),
                        rotate=1.0, scale=0.8),
    }


def to_picture(ax, height, x, y):
    dx, dy = ax.transData.transform((x, y))
    return [float(dx), float(height - dy)]


def rotate_and_scale(path, points, degrees, scale):
    """Turns the picture about its centre and scales it; returns the points'
    new places. Pixel i covers [i, i + 1) before and after."""
    image = Image.open(path).convert("RGB")
    w, h = image.size
    a = math.radians(degrees)
    m = numpy.array([[math.cos(a), math.sin(a)], [-math.sin(a), math.cos(a)]]) * scale
    out_w, out_h = int(math.ceil(w * scale)) + 20, int(math.ceil(h * scale)) + 20
    centre_in = numpy.array([w / 2.0, h / 2.0])
    centre_out = numpy.array([out_w / 2.0, out_h / 2.0])
    inverse = numpy.linalg.inv(m)
    offset = centre_in - inverse @ centre_out
    data = (inverse[0, 0], inverse[0, 1], offset[0], inverse[1, 0], inverse[1, 1], offset[1])
    turned = image.transform((out_w, out_h), Image.AFFINE, data, resample=Image.BICUBIC, fillcolor="white")
    turned.save(path)
    return [list(map(float, m @ (numpy.array(p) - centre_in) + centre_out)) for p in points]


def draw(name, outdir):
    case = case_table()[name]
    fig = plt.figure(figsize=case["size"], dpi=case["dpi"], facecolor="white")
    ax = fig.add_axes([0.08, 0.12, 0.88, 0.78])
    ax.set_xscale("log")
    if case["logy"]:
        ax.set_yscale("log")
    ax.set_xlim(*case["xlim"])
    ax.set_ylim(*case["ylim"])
    plain(ax, GREY_GRID)
    ax.set_xlabel("Frequency (Hz)")
    ax.set_ylabel("Impedance (ohm)" if case["logy"] else "SPL (dB)")
    ax.set_title("Datasheet %s" % name)
    freqs = log_frequencies(*case["xlim"])
    curves = []
    for function, colour, label, width, style in case["curves"]:
        ax.plot(freqs, [function(f) for f in freqs], color=colour, linewidth=width * 72.0 / case["dpi"],
                linestyle=style, label=label)
        truth_f = log_frequencies(*case["xlim"], n=1200)
        curves.append({"colour": colour, "name": label, "truth": [[f, function(f)] for f in truth_f]})
    if case["legend"]:
        # Opaque, over the right part of the curves.
        ax.legend(loc="lower left", bbox_to_anchor=(0.62, 0.52), framealpha=1.0, fontsize=12)
    fig.canvas.draw()
    height = fig.canvas.get_width_height()[1]
    lo_y = case["ylim"][0]
    lo_x = case["xlim"][0]
    points = [to_picture(ax, height, f, lo_y) for f in case["xclicks"]]
    points += [to_picture(ax, height, lo_x, v) for v in case["yclicks"]]
    path = os.path.join(outdir, name + ".png")
    fig.savefig(path, dpi=case["dpi"], facecolor="white")
    plt.close(fig)
    if "rotate" in case:
        points = rotate_and_scale(path, points, case["rotate"], case["scale"])
    axes = {
        "x-axis": {"scale": "log", "points": [
            {"x": points[k][0], "y": points[k][1], "value": case["xclicks"][k]} for k in range(2)]},
        "y-axis": {"scale": "log" if case["logy"] else "linear", "points": [
            {"x": points[2 + k][0], "y": points[2 + k][1], "value": case["yclicks"][k]} for k in range(2)]},
    }
    with open(os.path.join(outdir, name + ".json"), "w") as out:
        json.dump({"picture": path, "axes": axes, "xlim": case["xlim"], "ylim": case["ylim"],
                   "log_y": case["logy"], "curves": curves}, out)


def minimum_phase_truth(outdir):
    """The on-axis response's true phase for the minimum-phase check."""
    rows = []
    for f in log_frequencies(10, 40000, n=1200):
        factors = [biquad_highpass(f, 55.0, 0.8), biquad_lowpass(f, 4500.0, 0.9), shelf(f, 800.0, 1600.0)]
        rows.append([f, spl(f), phase_of(factors)])
    with open(os.path.join(outdir, "minimum_phase_truth.json"), "w") as out:
        json.dump(rows, out)


if __name__ == "__main__":
    if sys.argv[1] == "minimum_phase_truth":
        minimum_phase_truth(sys.argv[2])
    else:
        draw(sys.argv[1], sys.argv[2])
