"""Curvitrace by keyboard alone, on a laptop's screen under a window manager
(real keys through xdotool, no mouse): Ctrl+O asks for a maker's chart, the
overlay is stretched with Shift+arrows and moved with arrows until the chart's
frame lies on the plot, Shift+F10 opens its menu, Enter extracts and keeps the
curve, Ctrl+S saves it through the real dialog, Tab reaches the buttons and
Ctrl+Q quits. The saved file holds the chart's true curve.

Usage: test_curvitrace_keyboard.py CURVITRACE MAKE_MAKER_CHART ARTEFACT_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time


sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from displaylib import (Artefacts, Program, activate, active_window, crop, fail, find_windows, key,  # noqa: E402
                        main, type_text, wait_until, wait_window, wait_window_gone)
from test_curvitrace_trace import (CHECKED_FROM, CHECKED_TO, MAIN_TITLE, PLOT_SIZE, TOLERANCE_DB,  # noqa: E402
                                   client_rect, curve_pixels, level_at, make_chart, overlay, plot_rect,
                                   read_calibration, settle, wait_overlay_gone)

FAST = 10  # pixels a Ctrl+arrow moves or sizes by


def press(keyname, count):
    """count presses of an arrow key: tens with Ctrl, the rest one by one."""
    direction = {"x": ("Right", "Left"), "y": ("Down", "Up")}
    axis, modifier = keyname
    arrow = direction[axis][0 if count >= 0 else 1]
    tens, ones = divmod(abs(count), FAST)
    prefix = (modifier + "+") if modifier else ""
    for n, keys in ((tens, f"{prefix}ctrl+{arrow}"), (ones, f"{prefix}{arrow}")):
        if n:
            subprocess.run(["xdotool", "key", "--repeat", str(n), "--delay", "15", keys], check=True)
    time.sleep(0.3)


def test():
    curvitrace, maker, artefacts = sys.argv[1], sys.argv[2], sys.argv[3]
    art = Artefacts(artefacts)
    work = tempfile.mkdtemp(prefix="curvitrace-keyboard.")
    chart_png, chart, (pw, ph) = make_chart(maker, work, "MC-9 chart")
    left, top, right, bottom = chart["box"]
    want_w = round(pw * PLOT_SIZE[0] / (right - left))
    want_h = round(ph * PLOT_SIZE[1] / (bottom - top))

    program = Program([curvitrace], log_dir=work)
    try:
        main_window = wait_window(MAIN_TITLE, program=program)
        activate(main_window)
        key("ctrl+o")
        dialog = wait_window("Open", program=program)
        type_text(chart_png)
        key("Return")
        wait_window_gone(dialog)
        window = overlay(program)
        wait_until(lambda: active_window() == window, 5, "the overlay to take the focus")
        time.sleep(0.5)
        art.shot("opened")

        # Stretched by Shift+arrows, then moved by arrows onto the plot.
        _, _, cw, ch = client_rect(window)
        press(("x", "shift"), want_w - cw)
        press(("y", "shift"), want_h - ch)
        cx, cy, cw, ch = settle(lambda: client_rect(window), lambda r: r[2:] == (want_w, want_h))
        if (cw, ch) != (want_w, want_h):
            fail(f"Shift+arrows sized the overlay to {cw}x{ch}, wanted {want_w}x{want_h}")
        px, py, _, _ = plot_rect(main_window)
        target = (px - round(left * cw / pw), py - round(top * ch / ph))
        press(("x", ""), target[0] - cx)
        press(("y", ""), target[1] - cy)
        placed = settle(lambda: client_rect(window)[:2], lambda r: r == target)
        if placed != target:
            fail(f"the arrows left the overlay at {placed}, wanted {target}")
        art.shot("lined-up")

        # Shift+F10 opens the overlay's menu; Escape closes it, the overlay stays.
        before = art.shot("before-menu")
        key("shift+F10")
        time.sleep(0.5)
        shot = art.shot("menu")
        box = (cx, cy, 260, 260)
        if crop(shot, box).tobytes() == crop(before, box).tobytes():
            fail("Shift+F10 showed no menu on the overlay")
        key("Escape")
        time.sleep(0.3)
        if active_window() != window:
            fail("Escape on the menu closed more than the menu")

        key("Return")
        wait_overlay_gone(program)
        plot = plot_rect(main_window)
        shot = settle(lambda: art.shot("kept"), lambda im: curve_pixels(im, plot) >= 800)
        if curve_pixels(shot, plot) < 800:
            fail("Enter did not leave a traced curve on the chart")
        wait_until(lambda: active_window() == main_window, 5, "the main window to come back")

        # Ctrl+S: the real save dialog, the file named by typing.
        saved = os.path.join(work, "keyboard.txt")
        key("ctrl+s")
        dialog = wait_window("Save As", program=program)
        activate(dialog)
        key("ctrl+a")
        type_text(saved)
        key("Return")
        wait_window_gone(dialog)
        # Saved outside Phonometrica's folder, the program may ask whether to
        # list that folder: No, by its mnemonic.
        wait_until(lambda: os.path.exists(saved) or find_windows("Curvitrace"), 10, f"{saved} to be written")
        question = find_windows("Curvitrace")
        if question:
            activate(question[-1])
            key("alt+n")
            wait_window_gone(question[-1])
        wait_until(lambda: os.path.exists(saved), 5, f"{saved} to be written")
        points = read_calibration(saved)
        worst = max(abs(level_at(points, f) - truth) for f, truth in chart["truth"]
                    if CHECKED_FROM <= f <= CHECKED_TO)
        if worst > TOLERANCE_DB:
            fail(f"the curve traced by keyboard is {worst:.2f} dB off the chart's true curve")

        # Shift+F10 on the main window opens its menu too; Escape closes it.
        activate(main_window)
        before = art.shot("main-before-menu")
        key("shift+F10")
        time.sleep(0.5)
        if crop(art.shot("main-menu"), plot).tobytes() == crop(before, plot).tobytes():
            fail("Shift+F10 showed no menu on the main window")
        key("Escape")
        time.sleep(0.3)
        # From the chart, Tab goes to the mode switch, Help and Quit; Space
        # presses Quit, and with nothing unsaved the program ends.
        key("Tab", "Tab", "Tab")
        key("space")
        if program.wait_exit(10) != 0:
            fail(f"Quit reached by Tab ended with an error; output:\n{program.output()}")
    finally:
        program.stop()
    shutil.rmtree(work)


if __name__ == "__main__":
    main(test)
