#!/usr/bin/env python3
"""A measurement against a reference channel through the real sound server.

The tests' two-channel chain (two_channel_chain.py) plays the measurement
signal into a stereo sink: channel 1 delayed by a known whole number of
samples, channel 2 the signal itself. `phonometrica-cli measure
--reference-channel 2` records that sink's monitor. Over five measurements,
each with the chain's streams asking the server for another latency (so the
sound reaches the input after a different time each run), the reported delay
must be the one put in within one sample, and two measurements of the same
set-up must have the same phase within 1 degree from 100 Hz to 10 kHz.

usage: reference_delay_test.py CLI OUTDIR
"""
import os
import re
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import two_channel_chain as chain  # noqa: E402

DELAY_SAMPLES = 241
LATENCIES_MS = (40, 60, 90, 130, 200)
PHASE_BAND = (100.0, 10000.0)
# The engine scales the input by 1.33: the full-scale sweep stays clear of its limit.
GAIN_DB = "-6"
DELAY_LINE = re.compile(r"^# delay from the reference channel to the microphone: ([-0-9.]+) ms, "
                        r"([-0-9.]+) m at 343 m/s \(([-0-9.]+) samples\)")


def measure(cli, out, latency):
    response = os.path.join(out, f"response-{latency}ms.csv")
    run = chain.run_through(chain.Delay(DELAY_SAMPLES), latency,
                            [cli, "measure", "--output", chain.MEASUREMENT_OUTPUT, "--input", chain.PAIR_INPUT,
                             "--reference-channel", "2", "--gain-db", GAIN_DB, "--response", response, "--force",
                             "--wav", os.path.join(out, f"recording-{latency}ms.wav")])
    assert run.returncode == 0, f"measure ended with status {run.returncode}"
    with open(response) as f:
        first = f.readline()
        match = DELAY_LINE.match(first)
        assert match, f"no delay in the response file: {first!r}"
        data = np.genfromtxt(f, delimiter=",", names=True)
    ms, metres, samples = (float(v) for v in match.groups())
    assert abs(ms / 1000.0 * 343.0 - metres) < 0.001, first
    return samples, data


def main():
    cli, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    results = []
    for latency in LATENCIES_MS:
        samples, data = measure(cli, out, latency)
        print(f"chain latency {latency} ms: delay {samples:.3f} samples (put in: {DELAY_SAMPLES})")
        assert abs(samples - DELAY_SAMPLES) <= 1.0, f"{samples} samples reported, {DELAY_SAMPLES} put in"
        results.append(data)
    # Each response ends where its recorded sweep does: the frequencies they share.
    first = results[0]
    worst = 0.0
    for other in results[1:]:
        f, mine, theirs = np.intersect1d(first["frequency_hz"], other["frequency_hz"], return_indices=True)
        band = (f >= PHASE_BAND[0]) & (f <= PHASE_BAND[1])
        assert band.sum() > 100, "the responses share too few frequencies"
        difference = (other["phase_deg"][theirs] - first["phase_deg"][mine] + 180.0) % 360.0 - 180.0
        worst = max(worst, float(np.abs(difference[band]).max()))
    print(f"largest phase difference between measurements, {PHASE_BAND[0]:g} Hz to {PHASE_BAND[1]:g} Hz: "
          f"{worst:.4f} degrees")
    assert worst <= 1.0, f"the phase moved {worst:.3f} degrees between measurements of one set-up"
    print("PASS")


if __name__ == "__main__":
    main()
