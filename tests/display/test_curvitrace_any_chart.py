"""Curvitrace's "any chart" mode at a real screen under a window manager, with
real clicks and keys (xdotool): a datasheet chart of three crossing curves
(matplotlib, with a legend over one of them) is opened through the real file
dialog, the axes are set by clicking two ticks on each and typing their values,
the three colours are picked by clicking on the curves, the curves are traced,
a wrong click is undone, and the CSV saved through the real dialog holds every
curve within 0.5 dB of its true values over the chart's range.

Usage: test_curvitrace_any_chart.py CURVITRACE MAKE_ANY_CHART ARTEFACT_DIR
"""
import bisect
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from displaylib import (Artefacts, Program, activate, click, fail, geometry, key, main,  # noqa: E402
                        screenshot, type_text, wait_until, wait_window, wait_window_gone)

MAIN_TITLE = "Microphone Calibration"
ANY_TITLE = "Curvitrace - any chart"
LEVEL_DB = 0.5
# A run of pure white this long in a row of the window is the picture (its
# white margin); the window's own white fields are narrower.
PICTURE_RUN = 700


def find_picture(shot, window, picture_size):
    """The screen position of the picture's top-left pixel, shown 1:1."""
    x, y, w, h = window
    pixels = numpy.asarray(shot)[y:y + h, x:x + w].astype(int)
    white = (pixels == 255).all(axis=2)
    for row in range(white.shape[0]):
        line = white[row]
        run = 0
        for col in range(line.shape[0]):
            run = run + 1 if line[col] else 0
            if run >= PICTURE_RUN:
                left = col - run + 1
                # The picture's first column is white too, all the way down.
                if white[row:row + picture_size[1] // 2, left].all():
                    return x + left, y + row
                break
    fail("the chart picture is not on the screen")


def axis_map(chart):
    """Picture point of (frequency, value) on the straight chart of the maker."""
    xa, ya = chart["axes"]["x-axis"]["points"], chart["axes"]["y-axis"]["points"]

    def at(f, v):
        s = math.log10(f / xa[0]["value"]) / math.log10(xa[1]["value"] / xa[0]["value"])
        t = (v - ya[0]["value"]) / (ya[1]["value"] - ya[0]["value"])
        return xa[0]["x"] + s * (xa[1]["x"] - xa[0]["x"]), ya[0]["y"] + t * (ya[1]["y"] - ya[0]["y"])
    return at


def truth_at(truth, f):
    keys = [math.log10(t[0]) for t in truth]
    k = bisect.bisect(keys, math.log10(f))
    if k <= 0 or k >= len(keys):
        return None
    share = (math.log10(f) - keys[k - 1]) / (keys[k] - keys[k - 1])
    return truth[k - 1][1] + share * (truth[k][1] - truth[k - 1][1])


def closest_pixel(shot, x, y, colour):
    """The pixel within 3 of (x, y) nearest the colour: where to click to pick it."""
    target = tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))
    best = None
    for dy in range(-3, 4):
        for dx in range(-3, 4):
            p = shot.getpixel((x + dx, y + dy))
            d = sum((a - b) ** 2 for a, b in zip(p, target))
            if best is None or d < best[0]:
                best = (d, x + dx, y + dy)
    return best[1], best[2]


def test():
    curvitrace, maker, artefacts = sys.argv[1], sys.argv[2], sys.argv[3]
    art = Artefacts(artefacts)
    work = tempfile.mkdtemp(prefix="curvitrace-any.")
    subprocess.run(["/usr/bin/python3", maker, "three_crossing", work], check=True)
    with open(os.path.join(work, "three_crossing.json")) as f:
        chart = json.load(f)
    from PIL import Image
    picture_size = Image.open(chart["picture"]).size
    at = axis_map(chart)

    program = Program([curvitrace], log_dir=work)
    try:
        main_window = wait_window(MAIN_TITLE, program=program)
        activate(main_window)
        key("alt+n")  # the mode switch: "Any chart"
        window = wait_window(ANY_TITLE, program=program)
        subprocess.run(["xdotool", "windowmove", str(window), "0", "0"], check=True)
        subprocess.run(["xdotool", "windowsize", str(window), "1910", "1050"], check=True)
        time.sleep(0.8)
        activate(window)
        key("alt+o")
        dialog = wait_window("Open", program=program)
        activate(dialog)
        type_text(chart["picture"])
        key("Return")
        wait_window_gone(dialog)
        time.sleep(0.8)
        shot = art.shot("opened")
        left, top = find_picture(shot, geometry(window), picture_size)

        # The axes: two ticks on each, clicked, their values typed.
        key("alt+a")
        values = []
        for axis in ("x-axis", "y-axis"):
            for point in chart["axes"][axis]["points"]:
                click(left + int(point["x"]), top + int(point["y"]))
                time.sleep(0.3)
                key("ctrl+a")
                type_text(str(point["value"]))
                values.append(point["value"])
        art.shot("axes-set")

        # A wrong pick (the white margin), undone; then the three colours.
        key("alt+c")
        click(left + 20, top + 20)
        time.sleep(0.3)
        key("ctrl+z")
        shot = art.shot("before-colours")
        picks = [(0, 300.0), (1, 20000.0), (2, 80.0)]  # where each curve is alone and in view
        for index, f in picks:
            curve = chart["curves"][index]
            x, y = at(f, truth_at(curve["truth"], f))
            cx, cy = closest_pixel(shot, left + int(x), top + int(y), curve["colour"])
            key("alt+c")
            click(cx, cy)
            time.sleep(0.3)
        key("alt+t")
        time.sleep(2.0)
        art.shot("traced")

        # Saved as CSV through the real dialog.
        activate(window)
        subprocess.run(["xdotool", "key", "alt+f"], check=True)  # the format box
        key("c")  # "CSV: one column a curve"
        time.sleep(0.3)
        key("alt+s")
        dialog = wait_window("Save As", program=program)
        activate(dialog)
        output = os.path.join(work, "traced.csv")
        key("ctrl+a")
        type_text(output)
        key("Return")
        wait_until(lambda: os.path.exists(output), 10, f"{output} to be written")
        time.sleep(0.5)
        art.shot("saved")
    finally:
        program.stop()

    with open(output) as f:
        lines = [line.strip().split(",") for line in f][1:]
    lo, hi = chart["ylim"]
    for k, curve in enumerate(chart["curves"]):
        worst, count = 0.0, 0
        for cells in lines:
            f, cell = float(cells[0]), cells[1 + k]
            true = truth_at(curve["truth"], f)
            if not cell or true is None or not lo < true < hi:
                continue
            worst = max(worst, abs(float(cell) - true))
            count += 1
        print(f"{curve['name']}: {count} points, worst {worst:.3f} dB")
        if count < 400 or worst > LEVEL_DB:
            fail(f"{curve['name']}: {count} points traced, worst {worst:.2f} dB off")
    shutil.rmtree(work)


if __name__ == "__main__":
    main(test)
