"""Curvitrace never loses an extracted curve to a key: at a real screen with a
window manager, real keys and clicks (xdotool). A maker's chart named on the
command line is extracted and kept with Enter; Esc on the main window then
closes nothing; closing the window asks to save, discard or go back (Esc in
that question goes back); Save goes through the real save dialog and ends the
program with the file written; Discard ends it without a file.

Usage: test_curvitrace_quit.py CURVITRACE MAKE_MAKER_CHART ARTEFACT_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from displaylib import (Artefacts, Program, activate, active_window, fail, find_windows, key,  # noqa: E402
                        main, wait_until, wait_window, wait_window_gone)
from test_curvitrace_trace import MAIN_TITLE, overlay, wait_overlay_gone  # noqa: E402

QUESTION_TITLE = "Curvitrace"


def start_with_extracted_curve(curvitrace, chart_png, work):
    """Curvitrace on the chart, its curve extracted and kept with Enter."""
    program = Program([curvitrace, chart_png], log_dir=work)
    main_window = wait_window(MAIN_TITLE, program=program)
    window = overlay(program)
    wait_until(lambda: active_window() == window, 5, "the overlay to take the focus")
    key("Return")
    wait_overlay_gone(program)
    wait_until(lambda: active_window() == main_window, 5, "the main window to come back")
    return program, main_window


def ask_to_quit(program, main_window):
    """Closes the main window through the window manager; returns the question."""
    activate(main_window)
    key("alt+F4")
    question = wait_window(QUESTION_TITLE, program=program)
    activate(question)
    return question


def test():
    curvitrace, maker, artefacts = sys.argv[1], sys.argv[2], sys.argv[3]
    art = Artefacts(artefacts)
    work = tempfile.mkdtemp(prefix="curvitrace-quit.")
    chart_png = os.path.join(work, "MC-7 chart.png")
    subprocess.run(["/usr/bin/python3", maker, chart_png, os.path.join(work, "chart.json")], check=True)
    config_dir = os.environ["XDG_CONFIG_HOME"]
    calib = os.path.join(work, "CalibFiles")
    os.makedirs(calib)
    os.makedirs(os.path.join(config_dir, "QZ"), exist_ok=True)
    with open(os.path.join(config_dir, "QZ", "Phonometrica.conf"), "w") as f:
        f.write(f"[Preferences]\nInstallDataDir={work}\nCalibFiles={calib}\nalpha=50\n")
    saved = os.path.join(calib, "MC-7 chart.txt")

    program, main_window = start_with_extracted_curve(curvitrace, chart_png, work)
    try:
        # Esc on the main window, twice: nothing closes, nothing is asked.
        key("Escape")
        key("Escape")
        time.sleep(1.0)
        art.shot("after-esc")
        if not program.running() or not find_windows(MAIN_TITLE):
            fail(f"Esc closed Curvitrace with an unsaved curve; output:\n{program.output()}")
        if find_windows(QUESTION_TITLE):
            fail("Esc asked a question")

        # Closing asks; Esc in the question goes back to the curve.
        question = ask_to_quit(program, main_window)
        art.shot("save-question")
        key("Escape")
        wait_window_gone(question)
        time.sleep(0.5)
        if not program.running() or not find_windows(MAIN_TITLE):
            fail("Esc in the question did not go back to the curve")

        # Save: the real save dialog offers the chart's name; Enter saves and the program ends.
        ask_to_quit(program, main_window)
        key("alt+s")
        dialog = wait_window("Save As", program=program)
        activate(dialog)
        art.shot("save-dialog")
        key("Return")
        if program.wait_exit(15) != 0:
            fail(f"Curvitrace ended badly after saving; output:\n{program.output()}")
        if not os.path.exists(saved):
            fail(f"quitting with Save did not write {saved}")
    finally:
        program.stop()

    # Discard: the program ends and writes nothing.
    os.remove(saved)
    program, main_window = start_with_extracted_curve(curvitrace, chart_png, work)
    try:
        ask_to_quit(program, main_window)
        key("alt+d")
        if program.wait_exit(15) != 0:
            fail(f"Curvitrace ended badly after Discard; output:\n{program.output()}")
        if os.path.exists(saved):
            fail("Discard wrote a calibration file")
    finally:
        program.stop()
    shutil.rmtree(work)  # kept when the test fails


if __name__ == "__main__":
    main(test)
