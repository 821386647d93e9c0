#!/usr/bin/env python3
"""`phonometrica-cli devices --verbose` names the sound server and, for each
device, what --input/--output take, the server's own name, the sample format
and the defaults, as the server itself (pactl) reports them.

usage: devices_verbose_test.py CLI
"""
import os
import subprocess
import sys


def main():
    cli = sys.argv[1]
    out = subprocess.run([cli, "devices", "--verbose"], capture_output=True, text=True, timeout=60)
    print(out.stdout, out.stderr)
    assert out.returncode == 0
    info = subprocess.run(["pactl", "info"], capture_output=True, text=True, timeout=10).stdout
    field = dict(line.split(": ", 1) for line in info.splitlines() if ": " in line)
    assert f"Sound server: {field['Server Name']}, version {field['Server Version']}" in out.stdout
    if os.environ.get("PHONO_SOUND_SERVER") == "pipewire":
        assert "PipeWire" in field["Server Name"]
    lines = out.stdout.splitlines()
    expected = [("Monitor of Measurement output", "measure_out.monitor", True),
                ("Virtual loudspeaker", "speaker", True),
                ("Loopback test output", "loop_out", False)]
    for description, name, default in expected:
        at = lines.index("  " + description)
        detail = lines[at + 1].strip()
        assert detail.startswith(f"server name {name}, float32le 2ch 48000Hz"), detail
        assert detail.endswith(", default") == default, detail


if __name__ == "__main__":
    main()
