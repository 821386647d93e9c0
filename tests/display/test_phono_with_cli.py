"""A window and a command-line measurement on the same devices of a private
sound server, as a person who forgot the other one runs: the window measures,
the command line started a second later is refused at once naming the
window's process, and the window's measurement stays exact; then the command
line measures and the window's Start is refused with a message while the
command line's measurement ends well. The window measures two sweeps back to
back, their count chosen by keyboard; its recording says so. Last, another
program plays a sweep during the window's measurement: the window says so.
Usage: test_phono_with_cli.py ARTEFACT_FOLDER CLI (PHONOMETRICA names the program;
run inside with-pulse.sh --new)."""
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

import displaylib as d
import phonometrica as p

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pulse"))
from fidelity_test import TOLERANCE_DB, deviation_from_analytic  # noqa: E402

SWEEP_TIMEOUT = 90
REFUSED_WITHIN_S = 10.0
DEVICES = ["--input", "Monitor of Measurement output", "--output", "Virtual loudspeaker", "--gain-db", "-6"]
WAV_HEADER = 44


def wait_idle(main, shots, timeout):
    return d.wait_until(lambda: (lambda s: s if main.start_face(s) == p.IDLE else None)(
        d.screenshot(os.path.join(shots.folder, "poll.png"))), timeout, "the measurement to end")


def start_measuring(main, shots):
    """Start, as a person clicks it: until the button shows a running
    measurement (a loaded machine may be slow to open the devices)."""
    main.click("start")
    busy = lambda: main.start_face(d.screenshot(os.path.join(shots.folder, "poll.png"))) == p.BUSY
    d.wait_until(busy, 15, "the window's measurement to start")


def test():
    folder, cli = sys.argv[1], sys.argv[2]
    shots = d.Artefacts(folder)
    # The devices of the last session, as its preferences keep them: the
    # server's names, not the simulated pair's.
    config = tempfile.mkdtemp(prefix="phono-config.")
    os.makedirs(os.path.join(config, "QZ"))
    with open(os.path.join(config, "QZ", "Phonometrica.conf"), "w") as f:
        f.write("[Preferences]\nAudioInPeripheral=Monitor of Measurement output\n"
                "AudioOutPeripheral=Virtual loudspeaker\n")
    main, _ = p.start(folder, extra_env={"PHONOMETRICA_SIMULATOR": "0", "XDG_CONFIG_HOME": config})
    main.config = config
    try:
        # The input's gain to -6 dB as the command line's, by keyboard: a step a decibel.
        d.activate(main.window)
        d.key("alt+g")
        for _ in range(6):
            d.key("Left")
        d.wait_until(lambda: main.preference("AudioInGain") == "6", 5, "the gain at -6 dB")
        # Two sweeps back to back (Alt+W reaches their count), averaged by the analysis.
        d.key("alt+w")
        d.key("Up")
        d.wait_until(lambda: main.preference("Repeat") == "2", 5, "two sweeps kept in the preferences")
        start_measuring(main, shots)
        time.sleep(1.0)
        started = time.monotonic()
        second = subprocess.run([cli, "measure", *DEVICES, "--csv", os.path.join(folder, "second.csv")],
                                capture_output=True, text=True, timeout=120)
        took = time.monotonic() - started
        shot = shots.shot("window-measuring-cli-refused")
        if main.start_face(shot) != p.BUSY:
            d.fail("the window's measurement is not running any more")
        if took > REFUSED_WITHIN_S or second.returncode != 1:
            d.fail(f"the command line was not refused at once: status {second.returncode} after {took:.1f} s")
        said = second.stderr.splitlines()[0] if second.stderr else ""
        wanted = f"another measurement (PID {main.program.process.pid}, "
        if wanted not in said or "is using Virtual loudspeaker" not in said:
            d.fail(f"the refusal says: {said}")

        wait_idle(main, shots, SWEEP_TIMEOUT)
        analysis = d.wait_window("Analysis", timeout=30, program=main.program)
        d.activate(analysis)
        d.key("alt+F4")
        d.wait_window_gone(analysis)
        shots.shot("window-measured")
        # The window's recording, saved and replayed by the command line: exact.
        saved = os.path.join(folder, "window.wav")
        if os.path.exists(saved):
            os.remove(saved)   # of an earlier run: the dialog would ask before replacing it
        main.click("save")
        dialog = d.wait_window("Save As|Save File", exact=False, program=main.program, timeout=15)
        d.key("ctrl+a")
        d.type_text(saved)
        d.key("Return")
        d.wait_window_gone(dialog)
        d.wait_until(lambda: os.path.isfile(saved), 5, saved)
        points_csv = os.path.join(folder, "window.csv")
        replay = subprocess.run([cli, "analyse", saved, "--csv", points_csv, "--force"], capture_output=True,
                                text=True, timeout=120)
        if replay.returncode != 0:
            d.fail(f"the window's recording is suspect: {replay.stderr}")
        averaged = subprocess.run([cli, "response", saved, "--csv", os.path.join(folder, "response.csv"), "--force"],
                                  capture_output=True, text=True, timeout=120)
        if averaged.returncode != 0 or "2 sweeps averaged" not in averaged.stderr:
            d.fail(f"the window's two sweeps are not averaged: {averaged.stderr}")
        points = np.loadtxt(points_csv, delimiter=",", skiprows=1)
        x = np.fromfile(saved, dtype="<i2", offset=WAV_HEADER).astype(float)
        _, _, deviation, _ = deviation_from_analytic(x, points[:, 2])
        worst = np.abs(deviation).max()
        if worst > TOLERANCE_DB:
            d.fail(f"the window's curve is {worst:.3f} dB off the analytic response")

        # The command line first: the window's Start is refused with a message.
        first = subprocess.Popen([cli, "measure", *DEVICES, "--csv", os.path.join(folder, "first.csv")],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        time.sleep(2.0)
        main.click("start")
        # The refusal is a message box of the program's own title beside the main window.
        boxes = d.wait_until(lambda: [w for w in d.find_windows(p.MAIN_TITLE) if w != main.window], 10,
                             "the refusal's message")
        shot = shots.shot("window-refused")
        if main.start_face(shot) != p.IDLE:
            d.fail("the window started a measurement on devices the command line holds")
        d.activate(boxes[0])
        d.key("Return")
        d.wait_window_gone(boxes[0])
        _, err = first.communicate(timeout=180)
        if first.returncode != 0:
            d.fail(f"the command line's measurement ended with {first.returncode}: {err}")

        # Another program that takes no lock plays the signal into the
        # loudspeaker a second into the window's measurement: the window says
        # so in red under the graph.
        signal = os.path.join(folder, "signal.wav")
        subprocess.run([cli, "signal", "-o", signal, "--force"], check=True, timeout=60)
        d.activate(main.window)
        d.key("alt+w")
        d.key("Down")
        d.wait_until(lambda: main.preference("Repeat") == "1", 5, "one sweep kept in the preferences")
        start_measuring(main, shots)
        time.sleep(1.0)
        other = subprocess.Popen(["paplay", "--device=speaker", "--volume=52000", signal])
        wait_idle(main, shots, SWEEP_TIMEOUT)
        other.wait(timeout=60)
        analysis = d.wait_window("Analysis", timeout=30, program=main.program)
        d.activate(analysis)
        d.key("alt+F4")
        d.wait_window_gone(analysis)
        shot = shots.shot("window-second-sweep-said")
        red = d.count_pixels(main.crop(shot, "healthWarning"), lambda px: px[0] > 150 and px[1] < 80 and px[2] < 80)
        if red < 50:
            d.fail("the window says nothing of the second sweep in its recording")
    except d.DisplayTestFailure:
        shots.shot("failure")
        raise
    finally:
        main.program.stop()
        p.remove_tree(config)


if __name__ == "__main__":
    d.main(test)
