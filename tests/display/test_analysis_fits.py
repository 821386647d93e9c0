"""The Analysis window on a laptop's screen (1366x768) and at scale 2 on
1600x1000: opened from the main window's menu with a recording, it lies on
the screen with every control inside it; each control is reached by its key
(the tabs, the gate, the export menu, the file dialogs, the average); made
smaller and larger it keeps every control inside it. Its impedance view
shows a jig's recording as |Z| and phase with the driver's parameters, and
switches the ohm axis between log and linear by its key.
Usage: test_analysis_fits.py ARTEFACT_FOLDER SCREEN_W SCREEN_H PHONOMETRICA_CLI
(PHONOMETRICA names the program)."""
import os
import subprocess
import sys
import tempfile
import time

import displaylib as d
import phonometrica as p

TITLE = "Analysis"
FIRST = (0, 90, 200)  # the list's first colour
SECOND = (220, 50, 32)
THIRD = (0, 150, 70)  # the list's third: an average of the first two
IMPEDANCE_CONTROLS = ("impedanceLoadButton", "resistorBox", "driverChannelBox", "logOhmsCheck", "parametersLabel")
CONTROLS = ("addRecordingButton", "openProjectButton", "saveProjectButton", "averageButton", "measurementList",
            "viewTabs", "smoothingBox", "phaseCheck", "calibrationCheck", "gateBox", "exportButton")


def shot(art, window, name):
    return d.crop(art.shot(name), d.geometry(window))


def colour_count(image, colour, tolerance=30):
    return d.count_pixels(image, lambda px: d.is_close(px, colour, tolerance))


def check_inside(main, window, screen_w, screen_h, when, names=CONTROLS):
    """The window on the screen, every named control inside it, as the program's map says."""
    wx, wy, ww, wh = d.geometry(window)
    if wx < 0 or wy < 0 or wx + ww > screen_w or wy + wh > screen_h:
        d.fail(f"{when}: the Analysis window {ww}x{wh} at {wx},{wy} leaves the {screen_w}x{screen_h} screen")

    def placed():
        controls = main.controls(TITLE)
        missing = [name for name in names if name not in controls or not controls[name][4]]
        return None if missing else controls

    controls = d.wait_until(placed, 10, f"{when}: every control in the map of the Analysis window")
    for name in names:
        x, y, w, h, visible = controls[name]
        if not visible or w <= 0 or h <= 0 or x < wx or y < wy or x + w > wx + ww or y + h > wy + wh:
            d.fail(f"{when}: {name} at {x},{y} {w}x{h} is not inside the window {wx},{wy} {ww}x{wh}")


def check_keys(art, main, analysis, recording):
    """Each control by its key, its effect seen on the screen."""
    d.activate(analysis)
    response = shot(art, analysis, "response")
    d.key("alt+i")
    d.wait_until(lambda: shot(art, analysis, "impulse").tobytes() != response.tobytes(), 10,
                 "Alt+I to show the impulse response")
    d.key("alt+r")
    d.wait_until(lambda: colour_count(shot(art, analysis, "response-again"), FIRST) > 200, 10,
                 "Alt+R to show the response again")
    before = shot(art, analysis, "before-gate")
    d.type_into("alt+g", "5")
    d.wait_until(lambda: shot(art, analysis, "gated").tobytes() != before.tobytes(), 20,
                 "Alt+G and a typed gate to change the response")
    before = shot(art, analysis, "before-menu")
    d.key("alt+x")
    d.wait_until(lambda: shot(art, analysis, "export-menu").tobytes() != before.tobytes(), 10,
                 "Alt+X to open the export menu")
    d.key("Escape")
    time.sleep(0.3)
    for keys, title in (("alt+o", "Open"), ("alt+v", "Save")):
        d.activate(analysis)
        d.key(keys)
        dialog = d.wait_window(title, timeout=20, exact=False, program=main.program)
        d.activate(dialog)
        d.key("Escape")
        d.wait_window_gone(dialog, timeout=10)
    # Alt+E averages the rows selected in the list: a second recording first.
    d.activate(analysis)
    d.key("alt+a")
    d.answer_file_dialog(recording, "Open", main.program)
    d.wait_until(lambda: colour_count(shot(art, analysis, "second"), SECOND) > 200, 60, "the second curve")
    d.activate(analysis)
    x, y, w, h, _ = main.controls(TITLE)["measurementList"]
    d.click(x + w // 2, y + h // 2)  # the list itself (under its rows: nothing chosen)
    d.key("ctrl+a")
    d.key("alt+e")
    d.wait_until(lambda: colour_count(shot(art, analysis, "averaged"), THIRD) > 200, 30,
                 "Alt+E to draw the average of the selected measurements")


def check_impedance(art, main, analysis, jig, screen_w, screen_h, folder):
    """The jig's recording by the keyboard: |Z| and phase drawn, the parameters
    under them, the ohm axis switched by Alt+K."""
    d.activate(analysis)
    d.key("alt+z")
    d.key("alt+j")
    d.answer_file_dialog(jig, "Open", main.program)
    d.wait_until(lambda: colour_count(shot(art, analysis, "impedance"), FIRST) > 200 and
                 colour_count(shot(art, analysis, "impedance-phase"), SECOND) > 100, 60,
                 "the impedance and its phase")
    check_inside(main, analysis, screen_w, screen_h, "impedance", IMPEDANCE_CONTROLS)
    _, _, label_w, label_h, _ = main.controls(TITLE)["parametersLabel"]
    if label_w < 300 or label_h < 10:
        d.fail(f"the driver's parameters are not shown under the curve (label {label_w}x{label_h})")
    log = shot(art, analysis, "impedance-log")
    log.save(os.path.join(folder, "analysis-impedance.png"))
    d.key("alt+k")
    d.wait_until(lambda: shot(art, analysis, "impedance-linear").tobytes() != log.tobytes(), 10,
                 "Alt+K to put the ohms on a linear axis")
    d.key("alt+r")
    time.sleep(0.3)


def resize(window, w, h):
    d._run(["xdotool", "windowsize", "--sync", str(window), str(w), str(h)], check=False)
    time.sleep(0.8)


def test():
    folder, screen_w, screen_h, cli = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    art = d.Artefacts(folder)
    work = tempfile.mkdtemp(prefix="analysis-fits.")
    recording = os.path.join(work, "speaker.wav")
    subprocess.run([cli, "measure", "--fast", "--wav", recording], env=dict(os.environ, PHONOMETRICA_SIMULATOR="1"),
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    jig = os.path.join(work, "jig.wav")
    subprocess.run([cli, "impedance", "--r-ohm", "10", "--save-recording", jig],
                   env=dict(os.environ, PHONOMETRICA_SIMULATOR="1",
                            PHONOMETRICA_SIM_DRIVER="re=5.6,le_mh=0.6,fs=42,qms=3.2,qes=0.45"),
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    main, _ = p.start(folder)
    try:
        time.sleep(1.0)
        x, y, _, _ = d.geometry(main.window)
        d.click(x + 6, y + 6, button=3)  # the main window's menu
        time.sleep(0.5)
        d.key("n")
        analysis = d.wait_window(TITLE, timeout=15, program=main.program)
        d.activate(analysis)
        d.key("alt+a")
        d.answer_file_dialog(recording, "Open", main.program)
        d.wait_until(lambda: colour_count(shot(art, analysis, "loaded"), FIRST) > 200, 60, "the recording's curve")
        check_inside(main, analysis, screen_w, screen_h, "opened")
        shot(art, analysis, "opened").save(os.path.join(folder, "analysis-opened.png"))

        check_keys(art, main, analysis, recording)
        check_impedance(art, main, analysis, jig, screen_w, screen_h, folder)

        # Smaller: asked for three quarters of the screen each way, it takes that
        # or its least size, well inside the screen, every control still inside.
        want_w, want_h = screen_w * 3 // 4, screen_h * 3 // 4
        resize(analysis, want_w, want_h)
        _, _, ww, wh = d.geometry(analysis)
        if ww > max(want_w, screen_w * 9 // 10) or wh > max(want_h, screen_h * 9 // 10):
            d.fail(f"the Analysis window did not shrink towards {want_w}x{want_h}: it is {ww}x{wh}")
        check_inside(main, analysis, screen_w, screen_h, "made smaller")
        shot(art, analysis, "smaller").save(os.path.join(folder, "analysis-smaller.png"))
        # As large as the screen: the plot grows with it.
        resize(analysis, screen_w - 40, screen_h - 100)
        _, _, big_w, big_h = d.geometry(analysis)
        if big_w <= ww or big_h <= wh:
            d.fail(f"the Analysis window did not grow: {big_w}x{big_h} after {ww}x{wh}")
        check_inside(main, analysis, screen_w, screen_h, "made large")
        if not main.program.running():
            d.fail(f"Phonometrica ended:\n{main.program.output()}")
    finally:
        main.program.stop()


if __name__ == "__main__":
    d.main(test)
