"""Phonometrica by keyboard alone on a small screen, as a person who uses no
mouse: the main window opens whole on the screen with every control inside
it; Enter starts a measurement, Ctrl+S saves it through the file dialog (a
typed name), Esc leaves the main window open, Ctrl+O loads the recording back
and it replays; a second measurement left unsaved makes Ctrl+Q ask (Esc
answers No and the window stays), then Enter on the question quits.
With "fit-only" it only checks the window on the screen (run at scale 2).
Usage: test_phono_keyboard.py ARTEFACT_FOLDER SCREEN_W SCREEN_H [fit-only]
(PHONOMETRICA names the program)."""
import os
import sys
import time

import displaylib as d
import phonometrica as p

SWEEP_TIMEOUT = 90


def check_on_screen(main, screen_w, screen_h, shots):
    """The window and every control it shows lie inside the screen and the window."""
    wx, wy, ww, wh = d.geometry(main.window)
    if wx < 0 or wy < 0 or wx + ww > screen_w or wy + wh > screen_h:
        d.fail(f"the main window {ww}x{wh} at {wx},{wy} leaves the {screen_w}x{screen_h} screen")
    controls = main.controls()
    missing = [name for name in p.CONTROLS.values() if name not in controls]
    if missing:
        d.fail(f"controls missing from the window: {missing}")
    for name, (x, y, w, h, visible) in controls.items():
        if name == "(window)" or not visible:
            continue
        if w <= 0 or h <= 0 or x < wx or y < wy or x + w > wx + ww or y + h > wy + wh:
            d.fail(f"{name} at {x},{y} {w}x{h} is not inside the window {wx},{wy} {ww}x{wh}")
    shot = shots.shot("window-on-screen")
    if main.start_face(shot) != p.IDLE:
        d.fail(f"the start button is not shown idle where the window says: {main.start_face(shot)}")
    graph = d.crop(shot, main.plot_rect())
    if d.dominant_colour(graph) != (255, 245, 220):
        d.fail(f"the graph's plot is not where the window says: {d.dominant_colour(graph)}")


def wait_idle(main, shots, what):
    return d.wait_until(lambda: (lambda s: s if main.start_face(s) == p.IDLE else None)(
        d.screenshot(os.path.join(shots.folder, "poll.png"))), SWEEP_TIMEOUT, f"{what} to end")


def wait_busy(main, shots, what):
    return d.wait_until(lambda: (lambda s: s if main.start_face(s) == p.BUSY else None)(
        d.screenshot(os.path.join(shots.folder, "poll.png"))), 10, f"{what} to start")


def let_analysis_be(main):
    """The Analysis window opens after a measurement without taking the focus."""
    d.wait_window("Analysis", timeout=30, program=main.program)
    d.activate(main.window)


def measure(main, shots, name):
    d.key("Return")
    wait_busy(main, shots, name)
    wait_idle(main, shots, name)
    let_analysis_be(main)


def file_dialog(main):
    return d.wait_window("Save As|Open|Save File|Open File", exact=False, program=main.program, timeout=15)


def test():
    folder, screen_w, screen_h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    fit_only = len(sys.argv) > 4 and sys.argv[4] == "fit-only"
    shots = d.Artefacts(folder)
    data = os.path.join(folder, "data")
    os.makedirs(data, exist_ok=True)
    main, _ = p.start(folder, extra_env={"XDG_DATA_HOME": data})
    try:
        time.sleep(1.0)
        check_on_screen(main, screen_w, screen_h, shots)
        d.key("Escape")
        time.sleep(0.5)
        if not main.program.running() or not d.window_exists(main.window):
            d.fail("Esc closed the main window")
        if fit_only:
            return

        measure(main, shots, "the measurement")
        shots.shot("measured")

        d.key("ctrl+s")
        dialog = file_dialog(main)
        d.key("ctrl+a")
        saved = os.path.join(folder, "keyboard sweep.wav")
        if os.path.exists(saved):
            os.remove(saved)   # left by an earlier run: the dialog would ask to replace it
        d.type_text(saved)
        d.key("Return")
        d.wait_window_gone(dialog)
        d.wait_until(lambda: os.path.isfile(saved), 10, saved)

        d.activate(main.window)
        d.key("ctrl+o")
        dialog = file_dialog(main)
        d.key("ctrl+a")
        d.type_text(saved)
        d.key("Return")
        d.wait_window_gone(dialog)
        wait_busy(main, shots, "the replay")
        shots.shot("replaying")
        wait_idle(main, shots, "the replay")
        let_analysis_be(main)

        measure(main, shots, "the second measurement")
        d.key("ctrl+q")
        question = d.wait_window("Phonometrica", timeout=10, program=main.program)
        if question == main.window:
            d.fail("Ctrl+Q with an unsaved measurement did not ask")
        shots.shot("quit-question")
        d.key("Escape")
        d.wait_window_gone(question)
        time.sleep(0.5)
        if not main.program.running():
            d.fail("answering No (Esc) to the question quit the program")
        d.activate(main.window)
        d.key("ctrl+q")
        question = d.wait_until(lambda: [w for w in d.find_windows("Phonometrica") if w != main.window], 10,
                                "the question again")[-1]
        d.activate(question)
        d.key("Return")
        if main.program.wait_exit(15) != 0:
            d.fail(f"the program ended with an error: {main.program.output()}")
    except d.DisplayTestFailure:
        shots.shot("failure")
        raise
    finally:
        main.program.stop()


if __name__ == "__main__":
    d.main(test)
