#!/usr/bin/python3
"""Dropouts of live measurements at the sound server's default settings, on a
loaded machine, found by the program and by an independent check.

Runs `phonometrica-cli measure` N times on the test server's bit-exact loop
(output "Loopback test output", input its monitor) while a parallel build runs
under `nice -n 19` (CCACHE_DISABLE, rebuilt from clean as often as needed).
Each recording is compared with the measurement signal sample by sample: the
signal is lined up by cross-correlation, scaled by a least-squares gain, and
any sample off by more than a few steps marks a gap (a lost or repeated
capture, or a playback that ran dry). The program's own report is what it
printed about dropouts. Prints one line per measurement and the totals.

Run it under scripts/with-pulse.sh --new or scripts/with-pipewire.sh --new:
  dropout_check.py CLI N OUTDIR [--load BUILD_DIR] [--target TARGET]
"""
import os
import signal as posix_signal
import subprocess
import sys
import time

import numpy as np

INPUT = "Monitor of Loopback test output"
OUTPUT = "Loopback test output"
GAIN_DB = "-6"
# Rounding of the engine's 32-to-16-bit recording and of the gain fit.
TOLERANCE = 4
RATE = 48000


def option(name, default):
    return sys.argv[sys.argv.index(name) + 1] if name in sys.argv else default


class Load:
    """A parallel build kept running at the lowest priority."""

    def __init__(self, build_dir, target):
        self.build_dir, self.target, self.process = build_dir, target, None
        self.env = dict(os.environ, CCACHE_DISABLE="1")

    def keep_running(self):
        if self.build_dir and (self.process is None or self.process.poll() is not None):
            self.process = subprocess.Popen(
                ["nice", "-n", "19", "cmake", "--build", self.build_dir, "-j2", "--clean-first", "--target",
                 self.target], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.env,
                start_new_session=True)

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            os.killpg(self.process.pid, 15)
            self.process.wait()


def gaps(recording, signal):
    """Samples where the recording leaves the signal, after lining them up by
    the signal's first second (the chord): a gap shows where it happened."""
    x = recording.astype(np.float64)
    s = signal.astype(np.float64)
    head = s[:RATE]
    n = 1 << int(np.ceil(np.log2(len(x) + len(head))))
    corr = np.fft.irfft(np.fft.rfft(x, n) * np.conj(np.fft.rfft(head, n)), n)
    lag = int(np.argmax(corr[:len(x)]))
    # The player repeats the signal until the recording is full.
    played = np.resize(s, len(x) - lag)
    heard = x[lag:]
    gain = float(np.dot(heard[:RATE], played[:RATE]) / max(np.dot(played[:RATE], played[:RATE]), 1.0))
    off = np.abs(heard - gain * played) > TOLERANCE + 0.002 * np.abs(played * gain)
    return lag, gain, np.nonzero(off)[0]


def main():
    # A stop from outside ends the load too.
    posix_signal.signal(posix_signal.SIGTERM, lambda *_: sys.exit(143))
    cli, count, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    load = Load(option("--load", None), option("--target", "all"))
    os.makedirs(out, exist_ok=True)
    signal_file = os.path.join(out, "signal.raw")
    subprocess.run([cli, "signal", "--fmin", "20", "--fmax", "20000", "-o", signal_file], check=True)
    signal = np.fromfile(signal_file, dtype="<i2")
    reported = gapped = 0
    try:
        load.keep_running()
        time.sleep(5)  # the build is under way before the first measurement
        for k in range(count):
            load.keep_running()
            raw = os.path.join(out, f"m{k}.raw")
            run = subprocess.run([cli, "measure", "--input", INPUT, "--output", OUTPUT, "--gain-db", GAIN_DB, "--raw",
                                  raw], capture_output=True, text=True, timeout=240)
            said = "dropout" in run.stderr.lower()
            x = np.fromfile(raw, dtype="<i2") if os.path.exists(raw) else np.zeros(0, np.int16)
            lag, gain, bad = gaps(x, signal) if len(x) > len(signal) // 4 else (0, 0.0, np.arange(1))
            first = f"{(lag + bad[0]) / 48000:.3f} s" if len(bad) else "-"
            reported += said
            gapped += len(bad) > 0
            print(f"{k:2d}: exit {run.returncode}, reported {'yes' if said else 'no'}, {len(bad)} samples off "
                  f"(first at {first}), gain {gain:.4f}, {run.stderr.strip()[:120]!r}", flush=True)
    finally:
        load.stop()
    server = subprocess.run(["pactl", "info"], capture_output=True, text=True).stdout
    name = next((l.split(":", 1)[1].strip() for l in server.splitlines() if l.startswith("Server Name")), "?")
    print(f"{name}: {count} measurements, {reported} with a dropout reported, {gapped} with a gap in the recording")


if __name__ == "__main__":
    main()
