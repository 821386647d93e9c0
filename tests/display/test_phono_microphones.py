"""Workflow 3: on the first run, the microphone dialog lists the example
calibration files found at start-up, and choosing one previews its curve.
Also: the f min stepper takes the arrow keys once clicked.
Usage: test_phono_microphones.py ARTEFACT_FOLDER (PHONOMETRICA names the program)."""
import sys

import displaylib as d
import phonometrica as p

DIALOG = "Microphone selection"


def text_rows(image):
    """Horizontal bands of the list holding dark (text) pixels."""
    w, h = image.size
    px = image.load()
    dark = [any(sum(px[x, y]) < 200 for x in range(16, w - 4)) for y in range(2, h - 2)]
    return sum(1 for i, row in enumerate(dark) if row and (i == 0 or not dark[i - 1]))


def test():
    shots = d.Artefacts(sys.argv[1])
    main, _ = p.start(sys.argv[1])
    try:
        shots.shot("main")
        # f min: a click on the stepper's upper arrow, then the Up key twice.
        x, y, w, h = main.rect("fmin_stepper")
        d.click(x + w // 2, y + 3)
        fmin = lambda: float(main.preference("Fmin") or 0)
        after_click = d.wait_until(lambda: (lambda v: v if v > 20 else None)(fmin()), 5, "f min to rise")
        d.key("Up", "Up")
        after_keys = d.wait_until(lambda: (lambda v: v if v != after_click else None)(fmin()),
                                  5, "the arrow keys to step f min")
        if after_keys <= after_click:
            d.fail(f"the Up key took f min from {after_click} to {after_keys}")
        shots.shot("fmin-stepped")
        main.click("calibration")
        dialog = d.wait_window(DIALOG, program=main.program)
        d.activate(dialog)
        shot = shots.shot("microphones-listed")
        lx, ly, lw, lh = main.control("microphoneList", DIALOG)
        listed = text_rows(d.crop(shot, (lx, ly, lw, lh)))
        if listed < 3:
            d.fail(f"the microphone list shows {listed} entries, not the 3 example files")
        preview = main.control("preview", DIALOG)
        if d.pixels_near(d.crop(shot, preview), p.CURVE_RED, 10) > 0:
            d.fail("a curve is previewed before any microphone was chosen")
        d.click(lx + 40, ly + 8)   # the first entry
        shot = d.wait_until(
            lambda: (lambda s: s if d.pixels_near(d.crop(s, preview), p.CURVE_RED, 10) > 300 else None)(
                shots.shot("microphone-previewed")), 10, "the chosen microphone's curve")
        d.key("Escape")
        d.wait_window_gone(dialog)
    except d.DisplayTestFailure:
        shots.shot("failure")
        raise
    finally:
        main.program.stop()


if __name__ == "__main__":
    d.main(test)
