#!/usr/bin/env python3
"""End-to-end fidelity through the real sound server.

Runs `phonometrica-cli measure` with the virtual loudspeaker of
scripts/pulse-test.pa as output (a 100 Hz high pass and a 5 kHz low pass,
second order, r = 1.4, bilinear and prewarped) and the null sink's monitor as
input, and checks that the 1001 points follow the analytic response of the two
filters within 0.5 dB from 30 Hz to 15 kHz, after removing one constant offset
(the gain of the chain).

Each point is compared at the frequency it really measured: the points are
lined up with the recording (a point is the peak of one 960-sample block), the
sweep's start is found in the recording from the start of the chord, and the
frequency of a point is the sweep's frequency at the sample where its block
peaks.

The program's curve picture is kept as OUTDIR/curve.png, beside a plot of the
measured points over the analytic response (OUTDIR/fidelity.png).

usage: fidelity_test.py CLI OUTDIR
"""
import os
import subprocess
import sys

import numpy as np

RATE = 48000
BLOCK = 960
F_MIN, F_MAX = 20.0, 20000.0
SWEEP_SAMPLES = 960000
CHORD_TO_SWEEP = 48000 + int(RATE / F_MIN)  # chord, gap, one period lead-in
R = 1.4
F_LOW_PASS, F_HIGH_PASS = 5000.0, 100.0
BAND = (30.0, 15000.0)
TOLERANCE_DB = 0.5
# The engine scales the input by 1.33 and limits it: keep the chain's 0 dB
# passband clear of the limit.
GAIN_DB = "-6"
ATTEMPTS = 3


def analytic_db(f):
    t = np.tan(np.pi * f / RATE)
    xl = t / np.tan(np.pi * F_LOW_PASS / RATE)
    xh = t / np.tan(np.pi * F_HIGH_PASS / RATE)
    low = 1.0 / ((1 - xl**2) ** 2 + R * R * xl**2)
    high = xh**4 / ((1 - xh**2) ** 2 + R * R * xh**2)
    return 10 * np.log10(low) + 10 * np.log10(high)


def block_peaks_db(x, first, count):
    blocks = x[first:first + BLOCK * count].reshape(count, BLOCK)
    return 20 * np.log10(np.maximum(np.abs(blocks).max(axis=1) / 32768.0, 1e-15))


def line_up(x, levels):
    """Finds the chord and the sweep in the recording `x` and the sample where
    the block of the first point begins; checks that the points are the
    recording's block peaks."""
    # The server's null sink is digital silence until the chord arrives.
    chord = int(np.nonzero(x != 0)[0][0])
    sweep = chord + CHORD_TO_SWEEP
    # The points begin a few blocks before the sweep: the offset whose block
    # peaks match them.
    usable = min(len(levels), (len(x) - sweep - 32) // BLOCK)
    def mismatch(first):
        d = block_peaks_db(x, first, usable)[20:] - levels[20:usable]
        return np.abs(d - np.median(d)).max()
    coarse = min(range(sweep - 8 * BLOCK, sweep, 16), key=mismatch)
    first = min(range(coarse - 16, coarse + 17), key=mismatch)
    print(f"chord at {chord}, sweep at {sweep}, points begin at {first} "
          f"({(sweep - first) / BLOCK:.2f} blocks before the sweep), block match {mismatch(first):.4f} dB")
    assert mismatch(first) < 0.1, "the points are not the recording's block peaks"
    return chord, sweep, first


def main():
    cli, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    csv, raw = os.path.join(out, "fidelity.csv"), os.path.join(out, "fidelity.raw")
    graph = os.path.join(out, "curve.png")
    command = [cli, "measure", "--input", "Monitor of Measurement output", "--output", "Virtual loudspeaker",
               "--gain-db", GAIN_DB, "--csv", csv, "--raw", raw]
    # The program's own picture of the curve, where it is built with drawing.
    draws = "--png" in subprocess.run([cli, "measure", "--help"], capture_output=True, text=True).stdout
    if draws:
        command += ["--png", graph]
    # A measurement the program flags as having a dropout is repeated, as its
    # message asks the user to (a busy machine may miss the server's cycles).
    for _ in range(ATTEMPTS):
        run = subprocess.run(command, capture_output=True, text=True, timeout=180)
        print(run.stdout, run.stderr)
        if not (run.returncode == 4 and "Audio dropout" in run.stderr):
            break
    assert run.returncode == 0, "the measurement failed or was flagged"
    assert "simulated" not in run.stdout, "the measurement ran on the simulated devices"
    if draws:
        with open(graph, "rb") as picture:
            assert picture.read(8) == b"\x89PNG\r\n\x1a\n", "no curve picture"

    points = np.loadtxt(csv, delimiter=",", skiprows=1)
    assert points.shape == (1001, 3), points.shape
    levels = points[:, 2]
    x = np.fromfile(raw, dtype="<i2").astype(float)

    true_f, band, deviation, offset = deviation_from_analytic(x, levels)
    worst = int(np.argmax(np.abs(deviation)))
    print(f"chain gain {offset:.3f} dB; worst deviation {deviation[worst]:+.4f} dB "
          f"at {true_f[band][worst]:.1f} Hz over {band.sum()} points from {BAND[0]:g} Hz to {BAND[1]:g} Hz")
    plot(out, true_f, levels, offset)
    assert abs(deviation[worst]) <= TOLERANCE_DB


def deviation_from_analytic(x, levels):
    """The points' deviation from the analytic response at the frequencies
    they really measured, over the band, less the chain's gain: the frequency
    of each point, the band's mask, the deviations and that gain."""
    chord, sweep, first = line_up(x, levels)

    true_f = np.full(1001, np.nan)
    span = np.log10(F_MAX / F_MIN)
    for k in range(1001):
        start = first + BLOCK * k
        block = x[start:start + BLOCK]
        if len(block) == 0:
            continue
        i = start + int(np.argmax(np.abs(block))) - sweep
        if 0 <= i <= SWEEP_SAMPLES:
            true_f[k] = F_MIN * 10 ** ((i / SWEEP_SAMPLES) * span)

    band = (true_f >= BAND[0]) & (true_f <= BAND[1])
    assert band.sum() > 850, band.sum()
    diff = levels[band] - analytic_db(true_f[band])
    offset = np.median(diff)
    return true_f, band, diff - offset, offset


def plot(out, true_f, levels, offset):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    ok = ~np.isnan(true_f)
    plt.figure(figsize=(10, 5))
    plt.semilogx(true_f[ok], levels[ok], label="measured")
    f = np.logspace(np.log10(F_MIN), np.log10(F_MAX), 500)
    plt.semilogx(f, analytic_db(f) + offset, "--", label="analytic + chain gain")
    plt.ylim(-60, 10)
    plt.xlabel("Hz")
    plt.ylabel("dB")
    plt.legend()
    plt.grid(True, which="both")
    plt.savefig(os.path.join(out, "fidelity.png"))


if __name__ == "__main__":
    main()
