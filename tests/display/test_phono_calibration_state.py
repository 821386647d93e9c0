"""The calibration state as a person sees it, by mouse and keyboard:
- in the microphone dialog, a file that is not a calibration file is refused
  and the list, name and preview stay on the microphone shown before;
- OK with only that file chosen leaves the calibration button "not applied";
  a valid microphone then lights it, and stays chosen when a refused file is
  tried after it;
- a calibration file copied into the user's folder while the program runs
  appears in the open dialog, beside the installed examples.
Usage: test_phono_calibration_state.py ARTEFACT_FOLDER (PHONOMETRICA names the program)."""
import os
import shutil
import sys
import tempfile
import time

import displaylib as d
import phonometrica as p

DIALOG = "Microphone selection"
GOOD = "Good microphone\n20 3.0\n1000 0.0\n20000 -3.0\n"
NOT_CALIBRATION = "Shopping list\neggs\nmilk\n"
RADIO_X = 8   # the radio mark's centre from the list's left edge


def text_rows(image):
    """Vertical centres of the bands of the image that hold dark (text) pixels."""
    w, h = image.size
    px = image.load()
    dark = [any(sum(px[x, y]) < 200 for x in range(16, w - 4)) for y in range(h)]
    bands, start = [], None
    for y, row in enumerate(dark + [False]):
        if row and start is None:
            start = y
        elif not row and start is not None:
            if y - start >= 5:   # a line of text, not a frame's edge
                bands.append((start + y) // 2)
            start = None
    return bands


def marked_rows(image, rows):
    """Of the rows (centres within the list image), those whose radio mark is filled."""
    px = image.load()
    return [y for y in rows
            if sum(1 for dx in range(-2, 3) for dy in range(-2, 3) if sum(px[RADIO_X + dx, y + dy]) < 300) >= 3]


def applied(main, shot):
    """The calibration button's face is light red (the style shades it a little)."""
    face = main.crop(shot, "calibration")
    return d.count_pixels(face, lambda px: px[0] - px[1] > 30) > face.size[0] * face.size[1] // 4


def wait_message_and_close(main, shots, name):
    """A message box of the program (titled like the main window) appears; Enter closes it."""
    d.wait_until(lambda: len(d.find_windows(p.MAIN_TITLE)) > 1, 10, f"the message ({name})")
    shots.shot(name)
    d.key("Return")
    d.wait_until(lambda: len(d.find_windows(p.MAIN_TITLE)) == 1, 10, f"the message to close ({name})")


OFFSETS = {}   # where the list and the preview lie in the dialog, from the map


def open_dialog(main, shots, name):
    """The dialog opened by a click, with where its list and preview lie now
    (it may open at another place each time)."""
    main.click("calibration")
    dialog = d.wait_window(DIALOG, program=main.program)
    d.activate(dialog)
    # The window manager may still move it: its place is taken once it stays put.
    last = [None]

    def settled():
        now = d.geometry(dialog)
        stayed, last[0] = now == last[0], now
        return now if stayed else None
    gx, gy, _, _ = d.wait_until(settled, 10, "the dialog to stay put", interval=0.5)
    if not OFFSETS:
        def mapped():
            controls = main.controls(DIALOG)
            window = controls.get("(window)")
            if window is None or abs(window[0] - gx) > 3 or abs(window[1] - gy) > 3:
                return None
            return controls
        controls = d.wait_until(mapped, 10, "the dialog's controls in the map")
        wx, wy = controls["(window)"][:2]
        for name_ in ("microphoneList", "preview"):
            x, y, w, h = controls[name_][:4]
            OFFSETS[name_] = (x - wx, y - wy, w, h)
    shots.shot(name)
    place = {k: (gx + ox, gy + oy, w, h) for k, (ox, oy, w, h) in OFFSETS.items()}
    return dialog, place["microphoneList"], place["preview"]


def message_shown(timeout=3):
    try:
        d.wait_until(lambda: len(d.find_windows(p.MAIN_TITLE)) > 1, timeout, "a message")
        return True
    except d.DisplayTestFailure:
        return False


def test():
    shots = d.Artefacts(sys.argv[1])
    calib = tempfile.mkdtemp(prefix="phono-calib.")
    config = tempfile.mkdtemp(prefix="phono-config.")
    for name, text in (("Good.txt", GOOD), ("Bad.txt", NOT_CALIBRATION)):
        with open(os.path.join(calib, name), "w") as f:
            f.write(text)
    os.makedirs(os.path.join(config, "QZ"))
    with open(os.path.join(config, "QZ", "Phonometrica.conf"), "w") as f:
        f.write(f"[Preferences]\nCalibFiles={calib}\n")
    main, _ = p.start(sys.argv[1], extra_env={"XDG_CONFIG_HOME": config})
    main.config = config
    try:
        if applied(main, shots.shot("start")):
            d.fail("the calibration button reads applied at start")

        # Which of the two first rows (the user's folder is listed first) is
        # which: a click on the first, then the dialog closed by Esc.
        dialog, box, preview = open_dialog(main, shots, "dialog-open")
        lx, ly = box[0], box[1]
        rows = text_rows(d.crop(shots.shot("listed"), box))
        if len(rows) < 2 + 3:
            d.fail(f"the list shows {len(rows)} entries, not Good, Bad and the three examples")
        if marked_rows(d.crop(shots.shot("none-chosen"), box), rows):
            d.fail("a microphone is marked before any was chosen")
        d.click(lx + 40, ly + rows[0])
        first_is_bad = message_shown()
        if first_is_bad:
            d.key("Return")
        bad, good = (rows[0], rows[1]) if first_is_bad else (rows[1], rows[0])
        d.key("Escape")
        d.wait_window_gone(dialog)

        # The refused file alone: nothing was shown before, nothing is shown after,
        # and OK applies nothing.
        dialog, box, preview = open_dialog(main, shots, "dialog-bad")
        lx, ly = box[0], box[1]
        d.click(lx + 40, ly + bad)
        wait_message_and_close(main, shots, "bad-refused")
        shot = shots.shot("after-bad")
        if d.pixels_near(d.crop(shot, preview), p.CURVE_RED, 10) > 0:
            d.fail("a curve is previewed after the only file chosen was refused")
        if marked_rows(d.crop(shot, box), rows):
            d.fail("the refused microphone stays marked in the list")
        d.activate(dialog)
        d.key("Return")
        d.wait_window_gone(dialog)
        if applied(main, shots.shot("after-ok-on-bad")):
            d.fail("the button reads applied after OK on a refused file")
        if main.preference("MicroSelected"):
            d.fail(f"the refused file was stored as the microphone: {main.preference('MicroSelected')!r}")

        # Good, then Bad: the mark, the name and the preview go back to Good.
        dialog, box, preview = open_dialog(main, shots, "dialog-good")
        lx, ly = box[0], box[1]
        d.click(lx + 40, ly + good)
        shot = d.wait_until(
            lambda: (lambda s: s if d.pixels_near(d.crop(s, preview), p.CURVE_RED, 10) > 300 else None)(
                shots.shot("good-previewed")), 10, "the good microphone's curve")
        if marked_rows(d.crop(shot, box), rows) != [good]:
            d.fail(f"the good microphone is not the one marked: {marked_rows(d.crop(shot, box), rows)}")
        d.click(lx + 40, ly + bad)
        wait_message_and_close(main, shots, "bad-refused-again")
        shot = shots.shot("after-bad-again")
        if marked_rows(d.crop(shot, box), rows) != [good]:
            d.fail("after the refusal the mark is not back on the good microphone")
        if d.pixels_near(d.crop(shot, preview), p.CURVE_RED, 10) < 300:
            d.fail("after the refusal the good microphone's curve is gone from the preview")

        # OK applies the microphone the dialog shows.
        d.activate(dialog)
        d.key("Return")
        d.wait_window_gone(dialog)
        d.wait_until(lambda: applied(main, shots.shot("good-applied")), 10, "the button to read applied")
        if main.preference("MicroSelected") != "Good":
            d.fail(f"the stored microphone is {main.preference('MicroSelected')!r}, not Good")

        # A file saved into the folder while the dialog is open appears in it.
        main.click("calibration")   # switched off
        d.wait_until(lambda: not applied(main, shots.shot("switched-off")), 10, "the button to switch off")
        dialog, box, preview = open_dialog(main, shots, "dialog-watch")
        lx, ly = box[0], box[1]
        # As a copy does: the file appears empty, its text follows.
        with open(os.path.join(calib, "Fresh.txt"), "w") as f:
            f.flush()
            time.sleep(0.15)
            f.write(GOOD)
        d.wait_until(lambda: len(text_rows(d.crop(shots.shot("fresh"), box))) > len(rows), 10,
                     "the file copied into the folder to be listed")
        d.key("Escape")
        d.wait_window_gone(dialog)
    except d.DisplayTestFailure:
        shots.shot("failure")
        raise
    finally:
        main.program.stop()
        shutil.rmtree(calib, ignore_errors=True)
        shutil.rmtree(config, ignore_errors=True)


if __name__ == "__main__":
    d.main(test)
