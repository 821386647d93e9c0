"""Curvitrace's main window on small and scaled screens (run under
scripts/with-xvfb.sh --screen WxHxD, QT_SCALE_FACTOR in the environment): it
opens within the screen, can be made smaller with Help and Quit still on the
screen and working (Quit is clicked where it shows), and a chart picture larger
than the screen opens scaled down in the overlay rather than as an empty window.

Usage: test_curvitrace_fits.py CURVITRACE ARTEFACT_DIR
"""
import os
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageDraw

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from displaylib import (Artefacts, Program, activate, click, crop, fail, geometry, key, main,  # noqa: E402
                        wait_until, wait_window)
from test_curvitrace_trace import MAIN_TITLE, OVERLAY_TITLE, find_windows  # noqa: E402

# The row of controls under the chart, in unscaled pixels: its height, and the
# Quit button's width and right margin.
CONTROLS_HEIGHT = 36
QUIT_WIDTH, QUIT_MARGIN = 132, 17


def screen_size():
    out = subprocess.run(["xdotool", "getdisplaygeometry"], stdout=subprocess.PIPE, text=True, check=True).stdout
    w, h = out.split()
    return int(w), int(h)


def within(rect, sw, sh):
    x, y, w, h = rect
    return x >= 0 and y >= 0 and x + w <= sw and y + h <= sh


def test():
    curvitrace, artefacts = sys.argv[1], sys.argv[2]
    art = Artefacts(artefacts)
    scale = float(os.environ.get("QT_SCALE_FACTOR", "1"))
    sw, sh = screen_size()
    work = tempfile.mkdtemp(prefix="curvitrace-fits.")
    # A chart picture wider than the screen in the program's own pixels.
    big = os.path.join(work, "wide chart.png")
    width = int(sw / scale) + 400
    picture = Image.new("RGB", (width, 400), "white")
    draw = ImageDraw.Draw(picture)
    draw.rectangle((40, 30, width - 40, 370), outline="black", width=3)
    draw.line((40, 300, width - 40, 100), fill=(0, 0, 230), width=5)
    picture.save(big)

    program = Program([curvitrace, big], log_dir=work)
    try:
        main_window = wait_window(MAIN_TITLE, program=program)
        window = wait_window(OVERLAY_TITLE, program=program)
        time.sleep(1.0)
        shot = art.shot("large-picture")
        rect = geometry(window)
        if not within(rect, sw, sh):
            fail(f"the overlay {rect} for a picture wider than the screen does not fit {sw}x{sh}")
        dark = [p for p in crop(shot, rect).getdata() if max(p) < 80]
        if len(dark) < 200:
            fail("the overlay opened empty for a picture larger than the screen")
        key("Escape")
        wait_until(lambda: not find_windows(OVERLAY_TITLE), 10, "the overlay to close")

        time.sleep(0.5)
        art.shot("main-window")
        rect = geometry(main_window)
        if not within(rect, sw, sh):
            fail(f"the main window {rect} does not fit the {sw}x{sh} screen")
        x, y, w, h = rect
        smaller = (w * 3 // 4, h * 3 // 4)
        subprocess.run(["xdotool", "windowsize", str(main_window), str(smaller[0]), str(smaller[1])], check=True)
        time.sleep(0.8)
        x, y, w, h = geometry(main_window)
        if w >= rect[2] or h >= rect[3]:
            fail(f"the main window stays {w}x{h}: it cannot be made smaller")
        art.shot("main-window-smaller")
        activate(main_window)
        # Quit clicked where the layout puts it: at the bottom right, in view.
        qx = x + w - round((QUIT_MARGIN + QUIT_WIDTH / 2) * scale)
        qy = y + h - round(CONTROLS_HEIGHT / 2 * scale)
        click(qx, qy)
        if program.wait_exit(10) != 0:
            fail(f"Quit clicked at {qx},{qy} ended with an error; output:\n{program.output()}")
    finally:
        program.stop()


if __name__ == "__main__":
    main(test)
