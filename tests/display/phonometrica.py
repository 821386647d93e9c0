"""Phonometrica's main window as a person sees it: where its controls lie
(the window is laid out in fixed dialog units) and how to start the program
on the simulated sound card with a configuration of its own.
"""
import math
import os
import shutil
import tempfile

import displaylib as d

MAIN_TITLE = "Phonometrica"
CURVE_RED = (255, 0, 0)
# The start button's face: light green while nothing runs, light red during a
# measurement or a replay (the style shades it a little).
IDLE, BUSY = "idle", "busy"
METER_LIT = [(0, 240, 0), (64, 255, 92), (255, 240, 0), (255, 255, 64), (255, 0, 0), (255, 64, 64)]


def _dlu(x, y, w, h):
    px = lambda v, f: int(math.floor(v * f + 0.5))
    return px(x, 1.5), px(y, 1.625), px(w, 1.5), px(h, 1.625)


# Client-area rectangles of the main window's controls.
CONTROLS = {
    "input_list": _dlu(15, 12, 193, 14),
    "calibration": _dlu(318, 11, 74, 24),
    "meter": _dlu(225, 42, 170, 13),
    "output_list": _dlu(414, 12, 193, 14),
    "start": _dlu(629, 11, 88, 41),
    "graph": _dlu(9, 71, 710, 280),
    "fmin_stepper": _dlu(79, 354, 11, 12),
    "fmin_box": _dlu(33, 354, 45, 12),
    "fmax_box": _dlu(662, 354, 45, 12),
    "fmax_stepper": _dlu(708, 354, 11, 12),
    "load": _dlu(13, 377, 88, 16),
    "save": _dlu(115, 377, 88, 16),
    "curve": _dlu(217, 377, 88, 16),
    "print": _dlu(319, 377, 88, 16),
    "help": _dlu(523, 377, 88, 16),
    "quit": _dlu(625, 377, 88, 16),
}
# The plot inside the graph: 1000 columns from x = 33.
PLOT_LEFT, PLOT_COLUMNS, PLOT_TOP, PLOT_ROWS = 33, 1000, 455 - 22 - 405, 405


class MainWindow:
    """The running program and its main window."""

    def __init__(self, program, window, config):
        self.program = program
        self.window = window
        self.config = config

    def preference(self, name):
        """A stored preference as the program wrote it (it writes them through at once)."""
        path = os.path.join(self.config, "QZ", "Phonometrica.conf")
        if not os.path.isfile(path):
            return None
        with open(path) as f:
            for line in f:
                key, _, value = line.strip().partition("=")
                if key == name:
                    return value
        return None

    def origin(self):
        x, y, _, _ = d.geometry(self.window)
        return x, y

    def rect(self, name):
        """The control's rectangle on the screen."""
        ox, oy = self.origin()
        x, y, w, h = CONTROLS[name]
        return ox + x, oy + y, w, h

    def plot_rect(self):
        gx, gy, _, _ = self.rect("graph")
        return gx + PLOT_LEFT, gy + PLOT_TOP, PLOT_COLUMNS, PLOT_ROWS

    def click(self, name, dx=None, dy=None):
        x, y, w, h = self.rect(name)
        d.activate(self.window)
        d.click(x + (w // 2 if dx is None else dx), y + (h // 2 if dy is None else dy))

    def crop(self, image, name):
        return d.crop(image, self.rect(name))

    def start_face(self, image):
        face = self.crop(image, "start")
        green = d.count_pixels(face, lambda px: px[1] - px[0] > 25)
        red = d.count_pixels(face, lambda px: px[0] - px[1] > 25)
        return IDLE if green > 4 * red else BUSY if red > 4 * green else (green, red)


def start(folder, user=None, extra_env=None):
    """Starts Phonometrica on the simulated sound card with fresh settings.
    As another user, its home and XDG folders lie in a home of that user's."""
    env = {"PHONOMETRICA_SIMULATOR": "1"}
    home = None
    if user:
        home = d.user_home(user)
        config = os.path.join(home, ".config")
        env.update(HOME=home, XDG_CONFIG_HOME=config,
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_RUNTIME_DIR=home)
    else:
        config = tempfile.mkdtemp(prefix="phono-config.")
        env.update(XDG_CONFIG_HOME=config)
    env.update(extra_env or {})
    program = d.Program([os.environ["PHONOMETRICA"]], env=env, user=user, log_dir=folder)
    window = d.wait_window(MAIN_TITLE, timeout=30, program=program)
    d.activate(window)
    return MainWindow(program, window, config), home


def pick_from_list(main, name, text):
    """Opens a combo box by a click and chooses the entry starting with text
    by typing it into the open list."""
    x, y, w, h = main.rect(name)
    d.activate(main.window)
    d.click(x + w - 8, y + h // 2)   # the arrow: the editable box opens too
    d.type_text(text)
    d.key("Return")


def remove_tree(path):
    if path:
        shutil.rmtree(path, ignore_errors=True)
