#!/usr/bin/env python3
"""Whole-process times of commands run in turn (A B C A B C ...), so that a drift
in the machine's speed falls on all: each round gives every command's ratio to
the first, and the medians of those ratios are printed, wall clock and CPU (user
+ system, from the child's own accounting).

usage: interleaved.py RUNS NAME COMMAND [NAME COMMAND]...
COMMAND: one string, split as a shell splits words (no shell runs it). The first
command is the yardstick. One warm-up round is not counted.
"""
import os
import shlex
import statistics
import subprocess
import sys
import time


def parse(words):
    pairs = words[1:]
    return int(words[0]), [(pairs[i], shlex.split(pairs[i + 1])) for i in range(0, len(pairs) - 1, 2)]


def timed(command):
    start = time.monotonic()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        sys.exit(f"{' '.join(command)}: exit status {status >> 8}")
    return time.monotonic() - start, usage.ru_utime + usage.ru_stime


def main():
    runs, commands = parse(sys.argv[1:])
    for _, command in commands:  # warm-up: page cache and dynamic loader
        timed(command)
    rounds = [[timed(command) for _, command in commands] for _ in range(runs)]
    for i, (name, _) in enumerate(commands):
        wall = statistics.median(r[i][0] for r in rounds)
        cpu = statistics.median(r[i][1] for r in rounds)
        line = f"{name}: wall {wall:.4f} s, cpu {cpu:.4f} s (median of {runs})"
        if i > 0:
            wr = statistics.median(r[i][0] / r[0][0] for r in rounds)
            cr = statistics.median(r[i][1] / max(r[0][1], 1e-6) for r in rounds)
            line += f"; / {commands[0][0]}, median of the rounds' ratios: wall {wr:.2f}, cpu {cr:.2f}"
        print(line)


main()
