"""Curvitrace traced as a person does it, on a real screen with a window manager,
with a compositor and without one (the overlay then blends the picture with
the screen under it itself): a maker's chart (matplotlib) named on the command line is
lined up in the overlay by dragging it and stretching its edges, its opacity is
changed in its menu, the curve is extracted and kept with Enter and with
"Ok, done", the calibration file is saved through the real file dialog and
read back against the chart's true curve; Esc throws a picture away.

Usage: test_curvitrace_trace.py CURVITRACE MAKE_MAKER_CHART ARTEFACT_DIR
"""
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from displaylib import (Artefacts, Program, activate, active_window, click, crop, drag,  # noqa: E402
                        fail, find_windows, geometry, key, main, type_text, wait_until,
                        wait_window, wait_window_gone)

MAIN_TITLE = "Microphone Calibration"
OVERLAY_TITLE = "Semi-transparent window"
BORDER = 4                  # the overlay's sizing edge round its client area
PLOT_FROM_CLIENT = (47, 54)  # the plot area's corner in the main window's client area
PLOT_SIZE = (1000, 250)      # 20 Hz .. 20 kHz across, -30 dB .. +20 dB up
CHECKED_FROM, CHECKED_TO, TOLERANCE_DB = 30.0, 15000.0, 1.0
CHART_BACKGROUND = (255, 245, 220)

# Items of the overlay's menu reached with the Down key, the clipboard being
# empty (Paste greyed): Copy, Load another, Extract, Opacity 70/50/30, Discard, Ok.
MENU_EXTRACT, MENU_OPACITY30, MENU_OK = 3, 6, 8
# The main window's menu with a curve shown: Copy, Load a Graphic, Save the
# Graphic, Load a Calibration File, Save the Calibration File.
MAIN_LOAD_GRAPHIC, MAIN_SAVE_CALIBRATION = 2, 5
# Without a curve: Load a Graphic is the first enabled item.
MAIN_LOAD_GRAPHIC_NO_CURVE = 1


def settle(take, good, timeout=8):
    """The first value of take() that is good, else the last one after timeout:
    a program under load may lag behind the input and the compositor."""
    deadline = time.monotonic() + timeout
    while True:
        value = take()
        if good(value) or time.monotonic() > deadline:
            return value
        time.sleep(0.2)


def client_rect(window):
    x, y, w, h = geometry(window)
    return x + BORDER, y + BORDER, w - 2 * BORDER, h - 2 * BORDER


def plot_rect(main_window):
    x, y, _, _ = geometry(main_window)
    return x + PLOT_FROM_CLIENT[0], y + PLOT_FROM_CLIENT[1], PLOT_SIZE[0], PLOT_SIZE[1]


def is_traced_blue(p):
    """The chart's own curve colour (0, 0, 240), also seen through the overlay."""
    return p[2] > 150 and p[2] - max(p[0], p[1]) > 90


def program_windows():
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "Curvitrace"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    return set(out.split())


def open_menu(x, y):
    """Right-clicks at (x, y) and waits for the pop-up menu's window."""
    shown = program_windows()
    click(x, y, button=3)
    wait_until(lambda: program_windows() - shown, 10, "the pop-up menu")
    time.sleep(0.2)


def menu_choice(x, y, downs):
    """Right-clicks at (x, y) and picks the menu item `downs` Down presses away."""
    open_menu(x, y)
    key(*(["Down"] * downs), "Return")
    time.sleep(0.3)


def overlay(program):
    return wait_window(OVERLAY_TITLE, program=program)


def wait_overlay_gone(program):
    wait_until(lambda: not find_windows(OVERLAY_TITLE), 10, "the overlay to close")
    if not program.running():
        fail(f"Curvitrace ended with the overlay; output:\n{program.output()}")


def check_fitted(window, main_window, picture_size):
    """The overlay opens with the picture 1:1, centred on the plot area."""
    px, py, pw, ph = plot_rect(main_window)
    cx, cy, cw, ch = client_rect(window)
    if (cw, ch) != picture_size:
        fail(f"the overlay opened {cw}x{ch}, not 1:1 with the {picture_size} picture")
    if abs(cx + cw // 2 - (px + pw // 2)) > 1 or abs(cy + ch // 2 - (py + ph // 2)) > 1:
        fail(f"the overlay {cx},{cy} {cw}x{ch} is not centred on the plot {px},{py}")


def line_up(window, main_window, chart, picture_path, picture_size, art=None):
    """Stretches the overlay by its right and bottom edges and drags it by its
    inside until the chart's frame lies on the plot area."""
    left, top, right, bottom = chart["box"]
    pw, ph = picture_size
    want_w = round(pw * PLOT_SIZE[0] / (right - left))
    want_h = round(ph * PLOT_SIZE[1] / (bottom - top))
    x, y, w, h = geometry(window)
    # Right edge: grabbed within the dark border, released further right.
    drag(x + w - 2, y + h // 2, x + w - 2 + (want_w - (w - 2 * BORDER)), y + h // 2)
    x, y, w, h = geometry(window)
    drag(x + w // 3, y + h - 2, x + w // 3, y + h - 2 + (want_h - (h - 2 * BORDER)))
    cx, cy, cw, ch = settle(lambda: client_rect(window), lambda r: r[2:] == (want_w, want_h))
    if (cw, ch) != (want_w, want_h):
        fail(f"stretching by the edges gave {cw}x{ch}, wanted {want_w}x{want_h}")

    px, py, _, _ = plot_rect(main_window)
    target_x = px - round(left * cw / pw)
    target_y = py - round(top * ch / ph)
    before = art.shot("stretched") if art else None
    grip = (cx + cw // 2, cy + ch // 2)
    dx, dy = target_x - cx, target_y - cy
    drag(grip[0], grip[1], grip[0] + dx, grip[1] + dy)
    want = (target_x, target_y, cw, ch)
    nx, ny, nw, nh = settle(lambda: client_rect(window), lambda r: r == want)
    if (nx, ny, nw, nh) != (target_x, target_y, cw, ch):
        fail(f"dragging by the inside left the client at {nx},{ny} {nw}x{nh}, "
             f"wanted {target_x},{target_y} {cw}x{ch}")
    if art:
        match = settle(lambda: moved_with(before, art.shot("lined-up"), (cx, cy, cw, ch), (dx, dy),
                                          picture_path), lambda m: m > 0.8)
        if not match > 0.8:
            fail(f"the picture on the screen did not move with the drag by {dx},{dy}: "
                 f"the screen's change matches the picture's move by only {match:.2f}")


def moved_with(before, after, client, shift, picture_path):
    """How well (correlation, 1 at best) the picture moved with the window. On the screen it is blended with the
    still main window underneath; where the window covered the screen before
    and after the drag, that background cancels in the difference of the two
    screenshots, which leaves the picture at its old place minus the picture
    at its new one. That difference is predicted from the chart file."""
    cx, cy, cw, ch = client
    dx, dy = shift
    both = (max(cx, cx + dx), max(cy, cy + dy), cw - abs(dx), ch - abs(dy))
    if both[2] < 100 or both[3] < 100:
        fail("the drag left too little overlap to compare")

    def grey(image):
        return numpy.asarray(crop(image, both).convert("L"), dtype=float)

    seen = grey(before) - grey(after)
    picture = numpy.asarray(Image.open(picture_path).convert("L").resize((cw, ch), Image.BILINEAR),
                            dtype=float)

    def placed(left, top):
        x0, y0 = both[0] - left, both[1] - top
        return picture[y0:y0 + both[3], x0:x0 + both[2]]

    predicted = placed(cx, cy) - placed(cx + dx, cy + dy)
    return numpy.corrcoef(seen.ravel(), predicted.ravel())[0, 1]


def curve_pixels(image, plot):
    return len([p for p in crop(image, plot).getdata() if is_traced_blue(p)])


def read_calibration(path):
    points = []
    with open(path) as f:
        for line in f:
            fields = line.split()
            if not fields or line.startswith("*"):
                continue
            points.append((float(fields[0]), float(fields[1])))
    if len(points) < 2:
        fail(f"{path} holds {len(points)} points")
    return points


def level_at(points, f):
    """Linear between the written points in log frequency (flat runs are
    written by their two ends)."""
    for (f0, l0), (f1, l1) in zip(points, points[1:]):
        if f0 <= f <= f1:
            t = 0.0 if f1 == f0 else (math.log(f) - math.log(f0)) / (math.log(f1) - math.log(f0))
            return l0 + t * (l1 - l0)
    fail(f"{f:.1f} Hz lies outside the file's {points[0][0]}..{points[-1][0]} Hz")


def preferences(config_dir):
    values = {}
    path = os.path.join(config_dir, "QZ", "Phonometrica.conf")
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                if "=" in line:
                    name, value = line.rstrip("\n").split("=", 1)
                    values[name.strip()] = value.strip()
    return values


def opacity_sample(image, window, main_window):
    """A white part of the picture where it overlaps the bare screen left of
    the main window, and the bare screen beside it."""
    cx, cy, _, ch = client_rect(window)
    mx = geometry(main_window)[0] - 12  # clear of the window manager's frame
    if mx - cx < 20:
        fail("the overlay does not reach past the main window's left side")
    y = cy + ch // 2
    picture = image.getpixel(((cx + mx) // 2, y))
    screen = image.getpixel((cx - 10, y))
    return picture, screen


def blended(screen, alpha):
    """White at alpha over the screen's grey, as the compositor shows it."""
    return screen[0] + (255 - screen[0]) * alpha / 255.0


def opacity_error(sample, alpha):
    picture, screen = sample
    return abs(picture[0] - blended(screen, alpha))


def make_chart(maker, work, name):
    """A maker's chart drawn in work: its picture's path, its description
    (frame box, true curve) and its size."""
    chart_png = os.path.join(work, name + ".png")
    chart_json = os.path.join(work, name + ".json")
    subprocess.run(["/usr/bin/python3", maker, chart_png, chart_json], check=True)
    with open(chart_json) as f:
        chart = json.load(f)
    return chart_png, chart, Image.open(chart_png).size


def test():
    curvitrace, maker, artefacts = sys.argv[1], sys.argv[2], sys.argv[3]
    if os.path.isdir(artefacts):  # screenshots of an earlier run
        for name in os.listdir(artefacts):
            if name.endswith(".png"):
                os.remove(os.path.join(artefacts, name))
    art = Artefacts(artefacts)
    work = tempfile.mkdtemp(prefix="curvitrace-display.")
    chart_png, chart, picture_size = make_chart(maker, work, "MC-7 chart")

    # Private preferences (XDG_CONFIG_HOME comes from with-xvfb.sh) and data folder.
    config_dir = os.environ["XDG_CONFIG_HOME"]
    data = os.path.join(work, "data")
    calib = os.path.join(data, "CalibFiles")
    os.makedirs(calib)
    with open(os.path.join(calib, "Example flat reference.txt"), "w") as f:
        f.write("20 0\n20000 0\n")
    os.makedirs(os.path.join(config_dir, "QZ"), exist_ok=True)
    with open(os.path.join(config_dir, "QZ", "Phonometrica.conf"), "w") as f:
        f.write(f"[Preferences]\nInstallDataDir={data}\nCalibFiles={calib}\nalpha=50\n")

    program = Program([curvitrace, chart_png], log_dir=work)
    try:
        main_window = wait_window(MAIN_TITLE, program=program)
        # 1. Named on the command line: the overlay opens over the plot, 1:1.
        window = overlay(program)
        time.sleep(0.8)
        art.shot("opened")
        check_fitted(window, main_window, picture_size)
        wait_until(lambda: active_window() == window, 5, "the overlay to take the focus")

        # Lined up by hand, then Enter: extracted and kept at once.
        line_up(window, main_window, chart, chart_png, picture_size, art)
        key("Return")
        wait_overlay_gone(program)
        time.sleep(0.5)
        plot = plot_rect(main_window)
        shot = settle(lambda: art.shot("enter-kept-the-curve"), lambda im: curve_pixels(im, plot) >= 800)
        if curve_pixels(shot, plot) < 800:
            fail("Enter did not leave a traced curve on the chart")
        wait_until(lambda: active_window() == main_window, 5, "the main window to come back")

        # 2. Load a Graphic: the real file dialog, with no overlay over it.
        mx, my, mw, mh = geometry(main_window)
        menu_choice(mx + mw // 2, my + mh // 2, MAIN_LOAD_GRAPHIC)
        dialog = wait_window("Open", program=program)
        time.sleep(0.5)
        art.shot("load-a-graphic")
        if find_windows(OVERLAY_TITLE):
            fail("an overlay shows while the file dialog is open")
        activate(dialog)
        type_text(chart_png)
        key("Return")
        wait_window_gone(dialog)
        window = overlay(program)
        time.sleep(0.8)
        check_fitted(window, main_window, picture_size)
        line_up(window, main_window, chart, chart_png, picture_size)

        # Its menu, and the opacity seen through the compositor (or the overlay's own blend).
        cx, cy, cw, ch = client_rect(window)
        before = art.shot("opacity-50")
        at50 = opacity_sample(before, window, main_window)
        open_menu(cx + cw // 2, cy + ch // 2)
        menu_shot = art.shot("overlay-menu")
        menu_box = (cx + cw // 2 - 100, cy + ch // 2, 200, 120)
        if crop(menu_shot, menu_box).getcolors(1 << 16) == crop(before, menu_box).getcolors(1 << 16):
            fail("the right click showed no menu on the overlay")
        key(*(["Down"] * MENU_OPACITY30), "Return")
        at30 = settle(lambda: opacity_sample(art.shot("opacity-30"), window, main_window),
                      lambda sample: opacity_error(sample, 76) <= 8)
        for alpha, sample in ((127, at50), (76, at30)):
            if opacity_error(sample, alpha) > 8:
                picture, screen = sample
                expected = blended(screen, alpha)
                fail(f"at alpha {alpha} the white picture over the screen {screen} shows as "
                     f"{picture}, expected about {expected:.0f}")
        if preferences(config_dir).get("alpha") != "30":
            fail(f"the opacity was not stored: {preferences(config_dir)}")

        # Extract Curve: the curve appears on the chart under the overlay.
        menu_choice(cx + cw // 2, cy + ch // 2, MENU_EXTRACT)
        shot = settle(lambda: art.shot("extracted"), lambda im: curve_pixels(im, plot) >= 800)
        if curve_pixels(shot, plot) < 800:
            fail("Extract Curve drew no curve on the chart under the overlay")
        if not find_windows(OVERLAY_TITLE):
            fail("the overlay closed on Extract Curve")
        menu_choice(cx + cw // 2, cy + ch // 2, MENU_OK)
        wait_overlay_gone(program)
        wait_until(lambda: active_window() == main_window, 5, "the main window to come back")

        # 3. Save the Calibration File through the real dialog: the chart's
        # name is offered in the calibration folder; Enter saves.
        menu_choice(mx + mw // 2, my + mh // 2, MAIN_SAVE_CALIBRATION)
        dialog = wait_window("Save As", program=program)
        time.sleep(0.5)
        art.shot("save-dialog")
        activate(dialog)
        key("Return")
        wait_window_gone(dialog)
        saved = os.path.join(calib, "MC-7 chart.txt")
        wait_until(lambda: os.path.exists(saved), 5, f"{saved} to be written")
        points = read_calibration(saved)
        worst = 0.0
        checked = 0
        for f, truth in chart["truth"]:
            if CHECKED_FROM <= f <= CHECKED_TO:
                worst = max(worst, abs(level_at(points, f) - truth))
                checked += 1
        if checked < 80 or worst > TOLERANCE_DB:
            fail(f"the saved curve is {worst:.2f} dB off the chart's true curve ({checked} points)")

        # Saved into another folder: asked first; No keeps Phonometrica's list.
        other = os.path.join(work, "elsewhere")
        os.makedirs(other)
        menu_choice(mx + mw // 2, my + mh // 2, MAIN_SAVE_CALIBRATION)
        dialog = wait_window("Save As", program=program)
        activate(dialog)
        key("ctrl+a")
        type_text(os.path.join(other, "copy.txt"))
        key("Return")
        question = wait_window("Curvitrace", program=program)
        art.shot("folder-question")
        activate(question)
        key("alt+n")
        wait_window_gone(question)
        if not os.path.exists(os.path.join(other, "copy.txt")):
            fail("the copy was not saved in the other folder")
        if preferences(config_dir).get("CalibFiles") != calib:
            fail(f"answering No still changed the calibration folder: {preferences(config_dir)}")

        # 4. Esc throws the picture and the curve away; the main window comes back.
        menu_choice(mx + mw // 2, my + mh // 2, MAIN_LOAD_GRAPHIC)
        dialog = wait_window("Open", program=program)
        activate(dialog)
        type_text(chart_png)
        key("Return")
        window = overlay(program)
        time.sleep(0.5)
        key("Escape")
        wait_overlay_gone(program)
        wait_until(lambda: active_window() == main_window, 5, "the main window to come back")
        time.sleep(0.3)
        shot = settle(lambda: art.shot("esc-discarded"), lambda im: curve_pixels(im, plot) <= 50)
        if curve_pixels(shot, plot) > 50:
            fail("Esc left the curve on the chart")
        menu_choice(mx + mw // 2, my + mh // 2, MAIN_LOAD_GRAPHIC_NO_CURVE)
        dialog = wait_window("Open", program=program)
        key("Escape")
        wait_window_gone(dialog)
        if find_windows(OVERLAY_TITLE):
            fail("a cancelled Load a Graphic left an overlay behind")
        wait_until(lambda: active_window() == main_window, 5, "the main window to come back")
        if not program.running():
            fail(f"Curvitrace ended; output:\n{program.output()}")
    finally:
        program.stop()
    shutil.rmtree(work)  # kept when the test fails


if __name__ == "__main__":
    main(test)
