#!/usr/bin/env python3
"""`measure --response` through the real sound server against the analytic
response of the virtual loudspeaker of scripts/pulse-test.pa (a 100 Hz high
pass and a 5 kHz low pass, second order, r = 1.4, bilinear and prewarped).

Unlike the live block-peak curve, every point of the deconvolved response is
at its exact frequency: the level must follow the filters within 0.1 dB from
25 Hz to 18 kHz after removing one constant (the chain's gain), and the phase
within 2 degrees after removing one whole-sample delay (what the chain adds
besides the filters).

usage: pulse_response_test.py CLI OUTDIR
"""
import os
import subprocess
import sys

import numpy as np

RATE = 48000
R = 1.4
F_LOW_PASS, F_HIGH_PASS = 5000.0, 100.0
BAND = (25.0, 18000.0)
LEVEL_TOLERANCE_DB = 0.1
PHASE_TOLERANCE_DEG = 2.0
GAIN_DB = "-6"  # the chain's passband clear of the capture's limit


def analytic(f):
    t = np.tan(np.pi * f / RATE)
    sl = 1j * t / np.tan(np.pi * F_LOW_PASS / RATE)
    sh = 1j * t / np.tan(np.pi * F_HIGH_PASS / RATE)
    low = 1.0 / (1.0 + R * sl + sl * sl)
    high = sh * sh / (1.0 + R * sh + sh * sh)
    return low * high


def wrap(deg):
    return (deg + 180.0) % 360.0 - 180.0


def main():
    cli, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    response = os.path.join(out, "response.csv")
    command = [cli, "measure", "--input", "Monitor of Measurement output", "--output", "Virtual loudspeaker",
               "--gain-db", GAIN_DB, "--response", response]
    run = subprocess.run(command, capture_output=True, text=True, timeout=180)
    print(run.stdout, run.stderr)
    assert run.returncode == 0, "the measurement failed"
    assert "simulated" not in run.stdout, "the measurement ran on the simulated devices"

    data = np.loadtxt(response, delimiter=",", skiprows=1)
    f, level, phase = data[:, 0], data[:, 1], data[:, 2]
    band = (f >= BAND[0]) & (f <= BAND[1])
    assert band.sum() > 400, band.sum()
    h = analytic(f[band])
    diff = level[band] - 20 * np.log10(np.abs(h))
    gain = np.median(diff)
    level_dev = diff - gain
    # The delay left in the phase is whole samples: the one that fits best.
    residual = phase[band] - np.degrees(np.angle(h))
    omega_deg = 360.0 * f[band] / RATE
    delays = range(-64, 65)
    worst_by_delay = [np.abs(wrap(residual - d * omega_deg)).max() for d in delays]
    best = int(np.argmin(worst_by_delay))
    phase_dev = wrap(residual - delays[best] * omega_deg)
    wl, wp = int(np.argmax(np.abs(level_dev))), int(np.argmax(np.abs(phase_dev)))
    print(f"chain gain {gain:.3f} dB, delay left {delays[best]} samples; worst level {level_dev[wl]:+.4f} dB "
          f"at {f[band][wl]:.1f} Hz, worst phase {phase_dev[wp]:+.3f} deg at {f[band][wp]:.1f} Hz "
          f"over {band.sum()} points")
    assert abs(level_dev[wl]) <= LEVEL_TOLERANCE_DB
    assert abs(phase_dev[wp]) <= PHASE_TOLERANCE_DEG


if __name__ == "__main__":
    main()
