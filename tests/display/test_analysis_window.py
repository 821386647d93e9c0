"""The Analysis window as a person uses it: a simulated measurement opens it
with the response; a second recording is added through its file dialog and
both curves are drawn in their colours with a legend; typing a gate and then
dragging it changes the response; the exports are read back by independent
readers (the FRD parsed, the IR WAV by sndfile-info or ffprobe, the SVG by
rsvg-convert, the PNG by PIL). The derived views' tabs are opened by their
keys and drawn (group delay, minimum phase with a typed band, decay,
spectrogram); the measurements are saved as a project with Ctrl+S, which
tar lists, and opened again with Ctrl+O, giving the same export; closed and
opened again, the window comes back at the same place. Both rows selected
and Alt+E average them into a third curve.
Usage: test_analysis_window.py PHONOMETRICA PHONOMETRICA_CLI OUTPUT_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import displaylib as d  # noqa: E402
from PIL import Image  # noqa: E402

FIRST = (0, 90, 200)    # the list's first two colours
SECOND = (220, 50, 32)
GATE = (255, 170, 0)
MINIMUM = (0, 150, 70)  # the minimum phase's curve
THIRD = (0, 150, 70)    # the list's third colour: the average's
START_BUTTON = (1010, 51)  # the start button's centre in the main window (dialog units 629,11 88x41)


def colour_count(image, colour, tolerance=30):
    return d.count_pixels(image, lambda p: d.is_close(p, colour, tolerance))


def window_shot(art, window, name):
    shot = art.shot(name)
    return d.crop(shot, d.geometry(window))


def export(window, item_key, path, title="Save"):
    d.activate(window)
    d.key("alt+x")
    time.sleep(0.3)
    d.key(item_key)
    d.answer_file_dialog(path, title)
    d.wait_until(lambda: os.path.exists(path) and os.path.getsize(path) > 0, 20, f"{path} written")


def read_frd(path):
    points = []
    with open(path) as f:
        for line in f:
            if line.startswith("*") or not line.strip():
                continue
            values = [float(v) for v in line.split()]
            if len(values) != 3:
                d.fail(f"FRD line with {len(values)} values: {line!r}")
            points.append(values)
    if len(points) < 100:
        d.fail(f"the FRD holds only {len(points)} points")
    if any(b[0] <= a[0] for a, b in zip(points, points[1:])):
        d.fail("the FRD's frequencies do not rise")
    return points


def check_wav(path):
    if shutil.which("sndfile-info"):
        out = subprocess.run(["sndfile-info", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True).stdout
        if not re.search(r"Channels\s*:\s*1\b", out) or "48000" not in out or "FLOAT" not in out.upper():
            d.fail(f"sndfile-info does not read the IR as mono float at 48000 Hz:\n{out}")
    else:
        out = subprocess.run(["ffprobe", "-hide_banner", path], stderr=subprocess.PIPE, text=True).stderr
        if "pcm_f32le" not in out or "48000 Hz" not in out:
            d.fail(f"ffprobe does not read the IR:\n{out}")


def check_svg(path, work):
    png = os.path.join(work, "svg.png")
    result = subprocess.run(["rsvg-convert", "-o", png, path], stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        d.fail(f"rsvg-convert refuses the SVG: {result.stderr.strip()}")
    image = Image.open(png).convert("RGB")
    if colour_count(image, FIRST) < 50:
        d.fail("the SVG, drawn by rsvg-convert, shows no curve in the first colour")


def colourful(image):
    """Pixels of strong colour: a spectrogram's map, not the grey of the frame."""
    return d.count_pixels(image, lambda p: max(p) - min(p) > 80)


def check_views(art, analysis, work, out_dir):
    """Each derived view's tab by its key, drawn, one exported as CSV."""
    for keys, name, check, what in (
            ("alt+l", "group-delay", lambda img: colour_count(img, FIRST) > 200 and colour_count(img, SECOND) > 200,
             "both group delay curves"),
            ("alt+n", "minimum-phase", lambda img: colour_count(img, MINIMUM) > 200, "the minimum phase curve"),
            ("alt+y", "decay", lambda img: colour_count(img, FIRST, 60) > 500, "the decay's slices"),
            ("alt+s", "spectrogram", lambda img: colourful(img) > 20000, "the spectrogram's colours")):
        d.activate(analysis)
        d.key(keys)
        d.wait_until(lambda: (lambda img: img if check(img) else None)(window_shot(art, analysis, name)), 60,
                     what).save(os.path.join(out_dir, f"analysis-{name}.png"))
    # The minimum phase over a typed band: the view is worked out again.
    d.key("alt+n")
    before = window_shot(art, analysis, "band-before")
    d.type_into("alt+b", "300")
    d.wait_until(lambda: window_shot(art, analysis, "band-after").tobytes() != before.tobytes(), 30,
                 "the minimum phase to follow the band")
    d.key("alt+y")
    decay = os.path.join(work, "decay.csv")
    export(analysis, "v", decay)
    if not open(decay).read().startswith("# cumulative spectral decay"):
        d.fail("the decay view's CSV is not the cumulative spectral decay")
    d.activate(analysis)
    d.key("alt+r")
    time.sleep(0.5)


def check_project(art, analysis, work):
    """Ctrl+S saves a project tar lists; Ctrl+O opens it again, the same."""
    before = os.path.join(work, "before.csv")
    export(analysis, "c", before)
    project = os.path.join(work, "set.phproj")
    d.activate(analysis)
    d.key("ctrl+s")
    d.answer_file_dialog(project, "Save")
    d.wait_until(lambda: os.path.exists(project) and os.path.getsize(project) > 1000000, 30, "the project file")
    listed = subprocess.run(["tar", "tf", project], stdout=subprocess.PIPE, text=True, check=True).stdout.split()
    for name in ("project.ini", "recordings/01.wav", "recordings/02.wav"):
        if name not in listed:
            d.fail(f"tar does not list {name} in the project: {listed}")
    # Something else shown first, so that opening visibly replaces it.
    d.activate(analysis)
    d.key("ctrl+o")
    d.answer_file_dialog(project, "Open")
    d.wait_until(lambda: (lambda img: colour_count(img, FIRST) > 300 and colour_count(img, SECOND) > 300)(
        window_shot(art, analysis, "project-opened")), 60, "both curves of the opened project")
    after = os.path.join(work, "after.csv")
    export(analysis, "c", after)
    if open(before).read() != open(after).read():
        d.fail("the response exported after opening the project differs from the one before saving")


def check_average(art, analysis):
    """Every row selected in the list, Alt+E: a third curve, the average."""
    ax, ay, _, _ = d.geometry(analysis)
    d.activate(analysis)
    d.key("alt+r")
    time.sleep(0.5)
    if colour_count(window_shot(art, analysis, "before-average"), THIRD) > 100:
        d.fail("a curve in the third colour before any average")
    d.click(ax + 200, ay + 110)  # the list's first row
    d.key("ctrl+a")
    d.key("alt+e")
    d.wait_until(lambda: colour_count(window_shot(art, analysis, "averaged"), THIRD) > 300, 30,
                 "the average's curve in the third colour")


def test():
    program, cli, out_dir = sys.argv[1], sys.argv[2], sys.argv[3]
    art = d.Artefacts(out_dir)
    work = tempfile.mkdtemp(prefix="analysis-display.")
    env = {"PHONOMETRICA_SIMULATOR": "1", "XDG_CONFIG_HOME": os.path.join(work, "config"),
           "QT_QPA_PLATFORM": "xcb"}
    second = os.path.join(work, "second.wav")
    subprocess.run([cli, "measure", "--fast", "--gain-db", "-10", "--wav", second],
                   env=dict(os.environ, **env), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    app = d.Program([program], env=env, log_dir=work)
    try:
        main = d.wait_window("Phonometrica", program=app)
        time.sleep(1.0)
        x, y, _, _ = d.geometry(main)

        # The main window's right-click menu opens the Analysis window, empty
        # before any measurement; closed, it opens again after the measurement.
        d.click(x + 6, y + 6, button=3)
        time.sleep(0.5)
        d.key("n")
        empty = d.wait_window("Analysis", timeout=15, program=app)
        if colour_count(window_shot(art, empty, "from-menu"), FIRST) > 50:
            d.fail("the Analysis window opened from the menu shows a curve before any measurement")
        d.activate(empty)
        d.key("alt+F4")
        d.wait_window_gone(empty)

        d.click(x + START_BUTTON[0], y + START_BUTTON[1])

        # The measurement ends, the Analysis window opens and draws the response.
        analysis = d.wait_window("Analysis", timeout=120, program=app)
        d.wait_until(lambda: colour_count(window_shot(art, analysis, "measured"), FIRST) > 300, 60,
                     "the measured response in the Analysis window")

        d.activate(analysis)
        d.key("alt+a")
        d.answer_file_dialog(second, "Open")
        both = d.wait_until(lambda: (lambda img: img if colour_count(img, SECOND) > 300 else None)(
            window_shot(art, analysis, "two-curves")), 60, "the second recording's curve")
        if colour_count(both, FIRST) < 300:
            d.fail("the first curve vanished when the second was added")
        # The legend: both colours in one corner of the plot (the one its curves cross least).
        w, h = both.size
        corners = [both.crop((int(w * left), int(h * top), int(w * (left + 0.45)), int(h * (top + 0.4))))
                   for left in (0.3, 0.55) for top in (0.1, 0.6)]
        if not any(all(colour_count(c, colour, 20) >= 20 for colour in (FIRST, SECOND)) for c in corners):
            d.fail("no corner holds a legend entry in both colours")
        both.save(os.path.join(out_dir, "analysis-response.png"))

        # A typed gate, exported, then the gate dragged shorter and exported again.
        d.activate(analysis)
        d.type_into("alt+g", "40")
        gated = os.path.join(work, "gated.csv")
        export(analysis, "c", gated)
        d.activate(analysis)
        d.key("alt+i")
        time.sleep(0.5)
        shot = window_shot(art, analysis, "impulse")
        columns = d.columns_with(shot, lambda p: d.is_close(p, GATE, 12))
        if not columns:
            d.fail("the gate is not drawn on the impulse response")
        ax, ay, aw, ah = d.geometry(analysis)
        gate_x = max(columns) - 1  # the gate's end, the thick line right of the peak
        d.drag(ax + gate_x, ay + ah // 2, ax + gate_x - 300, ay + ah // 2)
        # A slow build (sanitizers) may take a moment to redraw after the release.
        def gate_moved():
            shot = window_shot(art, analysis, "gate-dragged")
            moved = d.columns_with(shot, lambda p: d.is_close(p, GATE, 12))
            return shot if moved and max(moved) < gate_x - 100 else None
        try:
            shot = d.wait_until(gate_moved, 10, "the gate to follow the drag", interval=0.5)
        except d.DisplayTestFailure:
            d.fail("the gate did not follow the drag")
        shot.save(os.path.join(out_dir, "analysis-impulse.png"))
        dragged = os.path.join(work, "dragged.csv")
        export(analysis, "c", dragged)
        if open(gated).read() == open(dragged).read():
            d.fail("dragging the gate did not change the response")

        d.key("alt+d")
        time.sleep(0.5)
        window_shot(art, analysis, "distortion").save(os.path.join(out_dir, "analysis-distortion.png"))
        d.key("alt+r")
        time.sleep(0.5)

        frd = os.path.join(work, "response.frd")
        export(analysis, "f", frd)
        read_frd(frd)
        ir = os.path.join(work, "impulse.wav")
        export(analysis, "i", ir)
        check_wav(ir)
        svg = os.path.join(work, "view.svg")
        export(analysis, "s", svg)
        check_svg(svg, work)
        png = os.path.join(work, "view.png")
        export(analysis, "p", png)
        if colour_count(Image.open(png).convert("RGB"), SECOND) < 100:
            d.fail("the PNG export shows no second curve")

        check_views(art, analysis, work, out_dir)
        check_project(art, analysis, work)
        check_average(art, analysis)
        window_shot(art, analysis, "average").save(os.path.join(out_dir, "analysis-average.png"))

        # Closed and opened again from the main window's menu: the same place and size.
        placed = d.geometry(analysis)
        d.activate(analysis)
        d.key("alt+F4")
        d.wait_window_gone(analysis)
        d.activate(main)
        d.click(x + 6, y + 6, button=3)
        time.sleep(0.5)
        d.key("n")
        again = d.wait_window("Analysis", timeout=15, program=app)
        time.sleep(0.5)
        if d.geometry(again) != placed:
            d.fail(f"the Analysis window reopened at {d.geometry(again)}, not at {placed}")
        if not app.running():
            d.fail(f"Phonometrica ended:\n{app.output()}")
    finally:
        app.stop()
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    d.main(test)
