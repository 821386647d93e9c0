#!/usr/bin/env python3
"""Which libraries phonometrica-cli loads: the commands that open no device
(signal, and analyse of a saved recording, also one measured on the simulated
devices) load no sound-server library; `devices` against the server loads the
PulseAudio module and libpulse. Read from the dynamic loader's own trace
(LD_DEBUG=libs).

usage: libraries_test.py CLI OUTDIR
"""
import os
import subprocess
import sys


def loaded(argv, env=None):
    run = subprocess.run(argv, env=dict(os.environ, LD_DEBUG="libs", **(env or {})), stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True, timeout=120)
    assert run.returncode == 0, (argv, run.stderr[-2000:])
    return {line.split("calling init: ")[1].strip() for line in run.stderr.splitlines() if "calling init: " in line}


def server_libraries(libraries):
    return sorted(lib for lib in libraries if "pulse" in os.path.basename(lib))


def main():
    cli, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    signal = os.path.join(out, "signal.wav")
    take = os.path.join(out, "take.wav")
    offline = {
        "signal": [cli, "signal", "-o", signal],
        "simulated measure": [cli, "measure", "--fast", "--wav", take],
        "analyse": [cli, "analyse", take, "--csv", os.path.join(out, "points.csv")],
    }
    for name, argv in offline.items():
        libraries = loaded(argv, {"PHONOMETRICA_SIMULATOR": "1"} if "measure" in name else None)
        assert not server_libraries(libraries), (name, server_libraries(libraries))
        print(f"{name}: {len(libraries)} libraries, no sound-server library")
    libraries = server_libraries(loaded([cli, "devices"]))
    assert any("phonometrica-pulse" in lib for lib in libraries), libraries
    assert any("libpulse.so" in lib for lib in libraries), libraries
    print("devices:", ", ".join(os.path.basename(lib) for lib in libraries))


if __name__ == "__main__":
    main()
