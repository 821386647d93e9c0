"""Phonometrica's main window as a person sees it: where its controls lie
(the window is laid out in fixed dialog units) and how to start the program
on the simulated sound card with a configuration of its own.
"""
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


# The main window's controls by the names the program gives them; where they
# lie comes from the map the program keeps when PHONOMETRICA_WIDGET_MAP is set
# (the window is laid out by its layouts and may be resized).
CONTROLS = {
    "input_list": "inputList", "calibration": "calibrationButton", "meter": "levelMeter",
    "output_list": "outputList", "start": "startButton", "graph": "graph",
    "fmin_stepper": "fMinStepper", "fmin_box": "fMinBox", "fmax_box": "fMaxBox",
    "fmax_stepper": "fMaxStepper", "load": "loadButton", "save": "saveButton",
    "curve": "curveButton", "print": "printButton", "smooth": "smoothButton",
    "help": "helpButton", "quit": "quitButton",
}
# The graph's own picture: 1065 x 455, the plot 1000 columns from x = 33.
GRAPH_W, GRAPH_H = 1065, 455
PLOT_LEFT, PLOT_COLUMNS, PLOT_TOP, PLOT_ROWS = 33, 1000, 455 - 22 - 405, 405


def read_map(path):
    """{window title: {object name: (x, y, w, h, visible)}} from the program's map."""
    windows = {}
    try:
        with open(path) as f:
            for line in f:
                parts = line.rstrip("\n").split("\t")
                if len(parts) != 4:
                    continue
                x, y, w, h = (int(v) for v in parts[2].split())
                windows.setdefault(parts[0], {})[parts[1]] = (x, y, w, h, parts[3] == "1")
    except FileNotFoundError:
        pass
    return windows


class MainWindow:
    """The running program and its main window."""

    def __init__(self, program, window, config, widget_map):
        self.program = program
        self.window = window
        self.config = config
        self.widget_map = widget_map

    def controls(self, title=MAIN_TITLE):
        """Every named control of the window titled title: name -> (x, y, w, h, visible)."""
        return read_map(self.widget_map).get(title, {})

    def control(self, object_name, title=MAIN_TITLE):
        found = d.wait_until(lambda: self.controls(title).get(object_name), 10,
                             f"{object_name} in the map of '{title}'")
        return found[:4]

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

    def rect(self, name):
        """The control's rectangle on the screen."""
        return self.control(CONTROLS.get(name, name))

    def graph_image_rect(self):
        """Where the graph's picture lies: its own size, or scaled into the widget with its aspect kept."""
        gx, gy, gw, gh = self.rect("graph")
        if (gw, gh) == (GRAPH_W, GRAPH_H):
            return gx, gy, gw, gh, 1.0
        scale = min(gw / GRAPH_W, gh / GRAPH_H)
        w, h = int(GRAPH_W * scale), int(GRAPH_H * scale)
        return gx + (gw - w) // 2, gy + (gh - h) // 2, w, h, scale

    def plot_rect(self):
        x, y, _, _, scale = self.graph_image_rect()
        return (x + int(PLOT_LEFT * scale), y + int(PLOT_TOP * scale), int(PLOT_COLUMNS * scale),
                int(PLOT_ROWS * scale))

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
    widget_map = os.path.join(tempfile.mkdtemp(prefix="phono-map."), "widgets.txt")
    os.chmod(os.path.dirname(widget_map), 0o777)   # written by a program run as another user too
    env = {"PHONOMETRICA_SIMULATOR": "1", "PHONOMETRICA_WIDGET_MAP": widget_map}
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
    main = MainWindow(program, window, config, widget_map)
    main.control("startButton")
    return main, home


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
