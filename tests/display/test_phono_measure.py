"""Workflow 1: Phonometrica's first run with the simulated sound card, as a
user without write access to the program's folder: pick the devices, start,
watch the curve grow and the level meter move, let the sweep end; save the
recording through the file dialog (a typed name), save the curve (the offered
name), load the recording back (the replay draws the same curve), open the
help and close it with Esc. After the measurement and after the load the
Analysis window opens over the graph; it is looked at and closed, as a person
who wants the graph does.
Usage: test_phono_measure.py ARTEFACT_FOLDER [USER] (PHONOMETRICA names the program)."""
import glob
import os
import sys
import time

import displaylib as d
import phonometrica as p

SWEEP_TIMEOUT = 90


def red_columns(main, image):
    return d.columns_with(d.crop(image, main.plot_rect()), lambda px: d.is_close(px, p.CURVE_RED, 10))


def file_dialog(main, title="Save As|Open|Save File|Open File"):
    return d.wait_window(title, exact=False, program=main.program, timeout=15)


def close_analysis(main, shots, name):
    """The Analysis window opens by itself without taking the focus; closed
    through the window manager (Alt+F4), the graph shows again."""
    window = d.wait_window("Analysis", timeout=30, program=main.program)
    shots.shot(name)
    d.activate(window)
    d.key("alt+F4")
    d.wait_window_gone(window)


def wait_idle(main, shots, name, timeout):
    return d.wait_until(lambda: (lambda s: s if main.start_face(s) == p.IDLE else None)(
        d.screenshot(os.path.join(shots.folder, "poll.png"))), timeout, f"{name} to end")


def test():
    folder = sys.argv[1]
    user = sys.argv[2] if len(sys.argv) > 2 else None
    shots = d.Artefacts(folder)
    main, home = p.start(folder, user=user)
    try:
        data = os.path.join(home, ".local", "share", "Phonometrica") if home else None
        if data:
            for sub in ("Wav", "Curves", "CalibFiles"):
                if not os.path.isdir(os.path.join(data, sub)):
                    d.fail(f"{data}/{sub} was not created on the first run")

        p.pick_from_list(main, "input_list", "Simulated mic")
        p.pick_from_list(main, "output_list", "Simulated loud")
        shots.shot("devices-picked")

        main.click("start")
        started = time.monotonic()
        time.sleep(max(0.0, 5.0 - (time.monotonic() - started)))
        shot = shots.shot("sweep-5s")
        if main.start_face(shot) != p.BUSY:
            d.fail(f"the start button does not show a running measurement: {main.start_face(shot)}")
        columns = red_columns(main, shot)
        if not columns:
            d.fail("no curve after 5 s of sweep")
        if columns[-1] > p.PLOT_COLUMNS // 4:
            d.fail(f"after 5 s the curve already reaches column {columns[-1]} of {p.PLOT_COLUMNS}")
        lit = sum(d.pixels_near(main.crop(shot, "meter"), c, 12) for c in p.METER_LIT)
        if lit < 20:
            d.fail("the level meter shows no lit segment during the sweep")

        wait_idle(main, shots, "the sweep", SWEEP_TIMEOUT)
        close_analysis(main, shots, "analysis-after-sweep")
        shot = shots.shot("sweep-ended")
        measured = red_columns(main, shot)
        if not measured or measured[-1] < p.PLOT_COLUMNS * 9 // 10:
            d.fail(f"the finished curve ends at column {measured[-1] if measured else None}")

        # Save Audio File: the dialog opens in the recordings folder; a typed name.
        main.click("save")
        dialog = file_dialog(main)
        d.key("ctrl+a")
        d.type_text("first sweep")
        d.key("Return")
        d.wait_window_gone(dialog)
        wav_dir = os.path.join(data, "Wav") if data else None
        saved = os.path.join(wav_dir, "first sweep.wav") if wav_dir else None
        if saved:
            d.wait_until(lambda: os.path.isfile(saved), 5, f"{saved}")

        # Save Curve: the offered name in the curves folder, taken with Enter.
        main.click("curve")
        dialog = file_dialog(main)
        shots.shot("save-curve-dialog")
        d.key("Return")
        d.wait_window_gone(dialog)
        if data:
            curves = d.wait_until(lambda: glob.glob(os.path.join(data, "Curves", "*.png")), 5,
                                  "a picture in the curves folder")
            if os.path.getsize(curves[0]) > 200_000:
                d.fail(f"the curve picture takes {os.path.getsize(curves[0])} bytes")

        # Load Audio File: the recording replays and draws the same curve.
        main.click("load")
        dialog = file_dialog(main)
        d.key("ctrl+a")
        d.type_text(saved if saved else "first sweep.wav")
        d.key("Return")
        d.wait_window_gone(dialog)
        time.sleep(1.0)
        shot = shots.shot("replay-running")
        if main.start_face(shot) != p.BUSY:
            d.fail("the start button does not offer to stop the replay")
        wait_idle(main, shots, "the replay", SWEEP_TIMEOUT)
        close_analysis(main, shots, "analysis-after-replay")
        shot = shots.shot("replay-ended")
        replayed = red_columns(main, shot)
        if len(set(replayed) ^ set(measured)) > 10:
            d.fail(f"the replay drew columns {replayed[:1]}..{replayed[-1:]}, "
                   f"the measurement {measured[:1]}..{measured[-1:]}")

        # Help opens; Esc closes it.
        main.click("help")
        help_window = d.wait_window("Phonometrica User Guide", timeout=10)
        d.activate(help_window)
        shots.shot("help")
        d.key("Escape")
        d.wait_window_gone(help_window)
        main.click("help")
        help_window = d.wait_window("Phonometrica User Guide", timeout=10)
        d.activate(help_window)
        d.key("ctrl+w")
        d.wait_window_gone(help_window)
        if not main.program.running():
            d.fail("Esc in the help window ended the program")
    except d.DisplayTestFailure:
        shots.shot("failure")
        raise
    finally:
        main.program.stop()
        p.remove_tree(home)


if __name__ == "__main__":
    d.main(test)
