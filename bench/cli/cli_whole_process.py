#!/usr/bin/env python3
"""Whole-process timing of phonometrica-cli against `sox FILE -n stats`.

Runs each command N times side by side (interleaved, so machine load hits both
alike), prints the median wall time of each, their ratio, and the peak resident
memory (ru_maxrss of the child); then lists the Qt libraries a CSV-only run
and the sound-server libraries it loads (there should be none of either). Usage:
  cli_whole_process.py CLI [WAV] [--runs N] [--other-cli OLD_CLI]
The WAV is a recording the CLI accepts (20 Hz to 20 kHz); without one, a
measurement on the simulated devices makes it.
"""
import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time


def run_once(argv):
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.dup2(devnull, 2)
        try:
            os.execvp(argv[0], argv)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: " + " ".join(argv))
    return elapsed, usage.ru_maxrss


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("wav", nargs="?")
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--other-cli", help="a second CLI build to time beside (e.g. before a change)")
    args = parser.parse_args()
    scratch = tempfile.TemporaryDirectory()
    if args.wav is None:
        args.wav = os.path.join(scratch.name, "take.wav")
        subprocess.run([args.cli, "measure", "--fast", "--wav", args.wav], check=True,
                       env=dict(os.environ, PHONOMETRICA_SIMULATOR="1"), stdout=subprocess.DEVNULL)
    # A scratch file, never a device name: an older build replaced whatever the
    # output path named, /dev/null included, when run as root.
    csv = os.path.join(scratch.name, "points.csv")
    other_csv = os.path.join(scratch.name, "other-points.csv")
    commands = {
        "sox stats": ["sox", args.wav, "-n", "stats"],
        "analyse --csv": [args.cli, "analyse", args.wav, "--csv", csv],
        "info": [args.cli, "info", args.wav],
    }
    if args.other_cli:
        commands["other analyse --csv"] = [args.other_cli, "analyse", args.wav, "--csv", other_csv]
        commands["other info"] = [args.other_cli, "info", args.wav]
    times = {name: [] for name in commands}
    peaks = {name: 0 for name in commands}
    for name, argv in commands.items():  # warm the page cache once
        run_once(argv)
    for _ in range(args.runs):
        for name, argv in commands.items():
            elapsed, peak = run_once(argv)
            times[name].append(elapsed)
            peaks[name] = max(peaks[name], peak)
    base = statistics.median(times["sox stats"])
    print(f"{'command':24} {'median ms':>10} {'x sox':>7} {'peak KiB':>9}")
    for name in commands:
        median = statistics.median(times[name])
        print(f"{name:24} {median * 1000:10.2f} {median / base:7.2f} {peaks[name]:9d}")
    traced = subprocess.run(commands["analyse --csv"], env=dict(os.environ, LD_DEBUG="libs"),
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True).stderr
    loaded = sorted({line.split("calling init: ")[1] for line in traced.splitlines() if "calling init: " in line})
    qt = [lib for lib in loaded if "Qt" in lib]
    server = [lib for lib in loaded if "pulse" in lib or "pipewire" in lib]
    print(f"analyse --csv loads {len(loaded)} libraries, Qt among them: {', '.join(qt) if qt else 'none'}, "
          f"sound-server libraries: {', '.join(server) if server else 'none'}")


if __name__ == "__main__":
    main()
