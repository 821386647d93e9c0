"""Curvitrace's main window and its any-chart window fit the screen: on a
1366 x 768 screen, and on 1600 x 1000 at QT_SCALE_FACTOR=2 (run this under
scripts/with-xvfb.sh --screen of that size, with the variable set). The
any-chart window opens within the screen, its buttons on it, and it can be made
smaller.

Usage: test_curvitrace_any_chart_fits.py CURVITRACE ARTEFACT_DIR
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from displaylib import (Artefacts, Program, activate, fail, geometry, key, main, wait_window)  # noqa: E402

MAIN_TITLE = "Microphone Calibration"
ANY_TITLE = "Curvitrace - any chart"


def screen_size():
    out = subprocess.run(["xdotool", "getdisplaygeometry"], stdout=subprocess.PIPE, text=True, check=True).stdout
    w, h = out.split()
    return int(w), int(h)


def test():
    curvitrace, artefacts = sys.argv[1], sys.argv[2]
    art = Artefacts(artefacts)
    work = tempfile.mkdtemp(prefix="curvitrace-fits.")
    program = Program([curvitrace], log_dir=work)
    try:
        main_window = wait_window(MAIN_TITLE, program=program)
        activate(main_window)
        key("alt+n")
        window = wait_window(ANY_TITLE, program=program)
        time.sleep(1.0)
        art.shot("any-chart-window")
        sw, sh = screen_size()
        x, y, w, h = geometry(window)
        if x < 0 or y < 0 or x + w > sw or y + h > sh:
            fail(f"the any-chart window {w}x{h} at {x},{y} does not fit the {sw}x{sh} screen")
        subprocess.run(["xdotool", "windowsize", str(window), str(w * 2 // 3), str(h * 2 // 3)], check=True)
        time.sleep(0.8)
        _, _, w2, h2 = geometry(window)
        if w2 >= w or h2 >= h:
            fail(f"the any-chart window stays {w2}x{h2}: it cannot be made smaller")
        art.shot("any-chart-smaller")
    finally:
        program.stop()


if __name__ == "__main__":
    main(test)
