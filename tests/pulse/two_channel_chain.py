"""The tests' own two-channel chain on the private sound server.

It records the monitor of the measurement output ("Measurement output") and
plays into "Two-channel test output" one stereo stream: channel 1 the signal
through a known digital filter (a whole number of samples of delay, or a
finite impulse response), channel 2 the signal itself. Both channels take the
same path through the server, so whatever latency it adds, only the filter
tells them apart: an exact truth for a measurement that records that sink's
monitor with channel 2 as its reference.

The filtering is done in blocks by FFT (overlap-add), so the client costs
little CPU: parec and pacat move the samples, numpy filters them.
"""
import subprocess
import threading
import time

import numpy as np

RATE = 48000
BLOCK = 4096
PLAYBACK_MARGIN_MS = 200
MEASURED_SINK = "measure_out"
SOURCE = MEASURED_SINK + ".monitor"
# Silence played into the measurement output before the measurement, so that
# both sinks already run when it starts: a sink PipeWire had suspended comes
# back with a hole in what its monitor delivers.
SETTLE_S = 1.0
SINK = "pair_out"
# Names the measurement chooses its devices by.
MEASUREMENT_OUTPUT = "Measurement output"
PAIR_INPUT = "Monitor of Two-channel test output"


class OverlapAdd:
    """A finite impulse response applied block by block, its tail carried over."""

    def __init__(self, taps):
        taps = np.asarray(taps, dtype=np.float64)
        self.size = 1 << int(np.ceil(np.log2(len(taps) + BLOCK - 1)))
        self.spectrum = np.fft.rfft(taps, self.size)
        self.tail = np.zeros(self.size - BLOCK)

    def run(self, x):
        y = np.fft.irfft(np.fft.rfft(x, self.size) * self.spectrum, self.size)
        y[:len(self.tail)] += self.tail
        self.tail = y[BLOCK:].copy()
        return y[:BLOCK]


class Delay:
    """A delay of a whole number of samples, exact."""

    def __init__(self, samples):
        self.line = np.zeros(samples)

    def run(self, x):
        both = np.concatenate([self.line, x])
        self.line = both[len(both) - len(self.line):] if len(self.line) else self.line
        return both[:len(x)]


class Chain:
    """parec | filter | pacat, started and stopped around a measurement.
    latency_ms: the fragments the recording asks the server for. The playback
    holds more than two of them: a fragment arriving late must not leave it
    dry, since a hole there falls on different parts of the sweep in the two
    channels (one of them is delayed) and the division would not cancel it."""

    def __init__(self, first_channel, latency_ms):
        self.filter = first_channel
        common = ["--raw", "--format=float32le", f"--rate={RATE}"]
        # Both channels of the monitor, the left one used: a mono recording
        # would be a downmix, which PipeWire takes as a sum louder than either.
        self.record = subprocess.Popen(["parec", f"--device={SOURCE}", "--channels=2",
                                        f"--latency-msec={latency_ms}"] + common, stdout=subprocess.PIPE)
        self.play = subprocess.Popen(["pacat", "--playback", f"--device={SINK}", "--channels=2",
                                      f"--latency-msec={2 * latency_ms + PLAYBACK_MARGIN_MS}"] + common,
                                     stdin=subprocess.PIPE)
        self.silence = subprocess.Popen(["pacat", "--playback", f"--device={MEASURED_SINK}", "--channels=2"] + common +
                                        ["/dev/zero"])
        self.thread = threading.Thread(target=self.forward, daemon=True)
        self.thread.start()
        time.sleep(SETTLE_S)

    def forward(self):
        out = np.empty(2 * BLOCK, dtype=np.float32)
        try:
            while True:
                data = self.record.stdout.read(8 * BLOCK)
                if len(data) < 8 * BLOCK:
                    return
                x = np.frombuffer(data, dtype=np.float32)[0::2].astype(np.float64)
                out[0::2] = self.filter.run(x)
                out[1::2] = x
                self.play.stdin.write(out.tobytes())
        except (BrokenPipeError, ValueError, OSError):
            return

    def stop(self):
        processes = (self.silence, self.record, self.play)
        for process in processes:
            process.terminate()
        for process in processes:
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.thread.join(timeout=5)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()


ATTEMPTS = 4


def run_through(first_channel, latency_ms, argv):
    """Runs a measuring command with the chain in place. A dropout the program
    reports (a server starved on this loaded machine) is what it tells the user
    to measure again after: so does this, up to ATTEMPTS times."""
    for attempt in range(1, ATTEMPTS + 1):
        with Chain(first_channel, latency_ms):
            run = subprocess.run(argv, capture_output=True, text=True, timeout=120)
        print(run.stdout + run.stderr, end="")
        # "Audio dropout at ...", or "... after 13 audio dropouts" when the sound stopped.
        if "dropout" not in run.stderr.lower():
            break
        print(f"attempt {attempt}: a dropout, measuring again")
    return run
