#!/usr/bin/env python3
"""A driver's impedance through the sound card's two input channels, live.

The tests' two-channel chain (two_channel_chain.py) stands for the jig: its
channel 1 is the voltage across a driver behind a resistor R, the output
voltage divided as V_out * Z / (R + Z) by an exact digital filter (the
lumped model of a driver: Re, Le and the motional resonance, taken to the
digital domain by the bilinear transform), channel 2 the output voltage
itself. `phonometrica-cli impedance --r-ohm R --driver-channel 1` measures
that through the real server; its ZMA file, read back here by a parser of
this test's own, must give the digital filter's impedance,
R * H / (1 - H), within 2 % from 20 Hz to 15 kHz, and the fit the driver's
Re within 1 % and fs within 0.5 %.

usage: live_impedance_test.py CLI OUTDIR
"""
import json
import os
import sys

import numpy as np
from numpy.polynomial import polynomial as P

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import two_channel_chain as chain  # noqa: E402

R_OHM = 10.0
RE, LE = 6.0, 0.25e-3           # the coil: ohm, henry
FS, QMS, QES = 100.0, 4.0, 0.5  # the motional resonance
BAND = (20.0, 15000.0)
TOLERANCE = 0.02
TAPS = 8192
GAIN_DB = "-6"  # the engine scales the input by 1.33: the output channel stays clear of full scale
LATENCY_MS = 100


def driver_impedance_s():
    """Z(s) as numerator and denominator, ascending powers of s."""
    ws = 2 * np.pi * FS
    cmes = QES / (RE * ws)
    lces = 1.0 / (ws * ws * cmes)
    res = RE * QMS / QES
    # The motional branch: Res, Lces and Cmes in parallel.
    num_m = [0.0, lces * res]
    den_m = [res, lces, lces * cmes * res]
    coil = [RE, LE]
    return P.polyadd(P.polymul(coil, den_m), num_m), np.array(den_m)


def bilinear(num, den):
    """b, a in powers of z^-1 for s = K (1 - z^-1) / (1 + z^-1)."""
    k = 2.0 * chain.RATE
    n = max(len(num), len(den)) - 1
    def map_poly(c):
        out = np.zeros(n + 1)
        for power, coefficient in enumerate(c):
            term = P.polymul(P.polypow([1.0, -1.0], power), P.polypow([1.0, 1.0], n - power))
            out = P.polyadd(out, coefficient * k**power * term)[:n + 1]
        return out
    b, a = map_poly(num), map_poly(den)
    return b / a[0], a / a[0]


def divider():
    """H = Z / (R + Z) as b, a in z^-1."""
    num, den = driver_impedance_s()
    return bilinear(num, P.polyadd(num, R_OHM * den))


def impulse(b, a, count):
    h = np.zeros(count)
    x_hist = np.zeros(len(b))
    y_hist = np.zeros(len(a))
    for n in range(count):
        x_hist = np.roll(x_hist, 1)
        x_hist[0] = 1.0 if n == 0 else 0.0
        y = np.dot(b, x_hist) - np.dot(a[1:], y_hist[:-1])
        y_hist = np.roll(y_hist, 1)
        y_hist[0] = y
        h[n] = y
    return h


def response(b, a, f):
    q = np.exp(-2j * np.pi * f / chain.RATE)
    return P.polyval(q, b) / P.polyval(q, a)


def read_zma(path):
    """frequency, ohm, degrees; '*' lines and blank ones are notes."""
    rows = []
    with open(path) as file:
        for line in file:
            text = line.strip()
            if not text or text.startswith("*"):
                continue
            fields = text.split()
            assert len(fields) == 3, f"not a ZMA line: {line!r}"
            rows.append([float(v) for v in fields])
    return np.array(rows)


def main():
    cli, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    b, a = divider()
    taps = impulse(b, a, TAPS)
    assert np.abs(taps[-256:]).max() < 1e-10, "the divider's impulse response is not over within the taps"
    zma, ts = os.path.join(out, "driver.zma"), os.path.join(out, "driver.json")
    run = chain.run_through(chain.OverlapAdd(taps), LATENCY_MS,
                            [cli, "impedance", "--r-ohm", str(R_OHM), "--driver-channel", "1",
                             "--output", chain.MEASUREMENT_OUTPUT, "--input", chain.PAIR_INPUT, "--gain-db", GAIN_DB,
                             "--zma", zma, "--ts", ts, "--force", "--save-recording", os.path.join(out, "jig.wav")])
    assert run.returncode == 0, f"impedance ended with status {run.returncode}"
    measured = read_zma(zma)
    f = measured[:, 0]
    band = (f >= BAND[0]) & (f <= BAND[1])
    h = response(b, a, f[band])
    expected = np.abs(R_OHM * h / (1.0 - h))
    error = np.abs(measured[band, 1] / expected - 1.0)
    worst = int(np.argmax(error))
    print(f"{band.sum()} points from {BAND[0]:g} Hz to {BAND[1]:g} Hz: |Z| from {expected.min():.2f} to "
          f"{expected.max():.2f} ohm, largest error {100 * error[worst]:.3f} % at {f[band][worst]:.1f} Hz")
    assert error[worst] <= TOLERANCE, f"|Z| off by {100 * error[worst]:.2f} % at {f[band][worst]:.1f} Hz"
    with open(ts) as file:
        parameters = json.load(file)
    print(f"fit: re {parameters['re_ohm']:.4f} ohm, fs {parameters['fs_hz']:.3f} Hz")
    assert abs(parameters["re_ohm"] / RE - 1.0) <= 0.01, parameters
    assert abs(parameters["fs_hz"] / FS - 1.0) <= 0.005, parameters
    print("PASS")


if __name__ == "__main__":
    main()
