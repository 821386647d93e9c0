"""Drives the built programs as a person does, on the X screen that
scripts/with-xvfb.sh prepared: real windows under a window manager, real
mouse and keyboard input through xdotool, screenshots through ImageMagick's
import, pixels read with PIL. Run by the system Python (/usr/bin/python3).
"""
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image


class DisplayTestFailure(Exception):
    pass


def fail(message):
    raise DisplayTestFailure(message)


def _run(args, check=True):
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if check and result.returncode != 0:
        fail(f"{' '.join(args)} failed: {result.stderr.strip()}")
    return result.stdout


def wait_until(predicate, timeout, what, interval=0.1):
    """Polls predicate() until it returns something true; fails naming `what`."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            fail(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


class Program:
    """A program under test, started as its own process with its output kept."""

    def __init__(self, args, env=None, cwd=None, user=None, log_dir=None):
        self.log_dir = log_dir or tempfile.mkdtemp(prefix="display-log.")
        self.log_path = os.path.join(self.log_dir, os.path.basename(args[0]) + ".log")
        self.log = open(self.log_path, "w")
        full_env = dict(os.environ)
        full_env.update(env or {})
        if user:
            # As another user (e.g. "nobody"), for tests that need an unwritable
            # program directory; the environment is kept.
            # The user's own group: "nobody" has no group of that name on Debian.
            gid = pwd.getpwnam(user).pw_gid
            args = ["setpriv", f"--reuid={user}", f"--regid={gid}", "--clear-groups"] + args
        self.process = subprocess.Popen(args, env=full_env, cwd=cwd, stdout=self.log,
                                        stderr=subprocess.STDOUT)

    def running(self):
        return self.process.poll() is None

    def output(self):
        self.log.flush()
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def wait_exit(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            fail(f"the program did not end within {timeout} s; output:\n{self.output()}")

    def stop(self):
        if self.running():
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


# ---- windows -----------------------------------------------------------------

def find_windows(title, exact=True, only_visible=True):
    """Window ids whose title matches (exactly, or as a regular expression)."""
    pattern = f"^{title}$" if exact else title
    args = ["xdotool", "search"] + (["--onlyvisible"] if only_visible else []) + ["--name", pattern]
    out = _run(args, check=False)
    return [int(w) for w in out.split()]


def wait_window(title, timeout=30, exact=True, program=None):
    def look():
        if program is not None and not program.running():
            fail(f"the program ended before '{title}' appeared; output:\n{program.output()}")
        found = find_windows(title, exact)
        return found[-1] if found else None
    return wait_until(look, timeout, f"a window titled '{title}'")


def wait_window_gone(window, timeout=10):
    wait_until(lambda: not window_exists(window), timeout, f"window {window} to close")


def window_exists(window):
    result = subprocess.run(["xdotool", "getwindowname", str(window)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if result.returncode != 0:
        return False
    state = _run(["xwininfo", "-id", str(window)], check=False)
    return "IsViewable" in state


def geometry(window):
    """(x, y, width, height) of the window's client area on the screen."""
    out = _run(["xwininfo", "-id", str(window)])
    values = {}
    for line in out.splitlines():
        line = line.strip()
        for key, name in (("Absolute upper-left X:", "x"), ("Absolute upper-left Y:", "y"),
                          ("Width:", "w"), ("Height:", "h")):
            if line.startswith(key):
                values[name] = int(line.split(":")[1])
    return values["x"], values["y"], values["w"], values["h"]


def window_title(window):
    return _run(["xdotool", "getwindowname", str(window)], check=False).strip()


def active_window():
    out = _run(["xdotool", "getactivewindow"], check=False).strip()
    return int(out) if out else None


def activate(window):
    _run(["xdotool", "windowactivate", "--sync", str(window)], check=False)
    time.sleep(0.1)


# ---- input -------------------------------------------------------------------

def pointer():
    """(x, y) of the mouse pointer on the screen."""
    out = _run(["xdotool", "getmouselocation", "--shell"])
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["X"]), int(values["Y"])


def move(x, y):
    x, y = int(x), int(y)
    # --sync waits for the pointer to move, many seconds when it is there already.
    if pointer() == (x, y):
        return
    _run(["xdotool", "mousemove", "--sync", str(x), str(y)])


def click(x, y, button=1, repeat=1):
    move(x, y)
    time.sleep(0.05)
    _run(["xdotool", "click", "--repeat", str(repeat), "--delay", "80", str(button)])
    time.sleep(0.1)


def double_click(x, y):
    click(x, y, repeat=2)


def drag(x0, y0, x1, y1, steps=12, button=1, hold=0.05):
    """Presses at (x0, y0), moves in steps to (x1, y1) and releases there."""
    move(x0, y0)
    time.sleep(0.05)
    _run(["xdotool", "mousedown", str(button)])
    time.sleep(hold)
    for i in range(1, steps + 1):
        move(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps)
        time.sleep(0.02)
    time.sleep(hold)
    _run(["xdotool", "mouseup", str(button)])
    time.sleep(0.15)


def key(*keys, window=None):
    """Key presses such as "Return", "Escape", "ctrl+w" to the focused window."""
    args = ["xdotool", "key", "--delay", "60"]
    if window is not None:
        args += ["--window", str(window)]
    _run(args + list(keys))
    time.sleep(0.15)


def type_text(text):
    _run(["xdotool", "type", "--delay", "30", text])
    time.sleep(0.1)


def answer_file_dialog(path, title, program=None):
    """Types path into the file dialog whose title holds `title` and accepts it."""
    dialog = wait_window(title, timeout=20, exact=False, program=program)
    activate(dialog)
    time.sleep(0.3)
    type_text(path)
    key("Return")
    wait_window_gone(dialog, timeout=20)


def type_into(mnemonic, text):
    """A field reached by its Alt key, its text replaced, the focus moved on (the value taken)."""
    key(mnemonic)
    key("ctrl+a")
    type_text(text)
    key("Tab")


# ---- screenshots -------------------------------------------------------------

def screenshot(path):
    """The whole screen as a PIL RGB image, also saved at path."""
    _run(["import", "-window", "root", path])
    return Image.open(path).convert("RGB")


def crop(image, rect):
    x, y, w, h = rect
    return image.crop((x, y, x + w, y + h))


def count_pixels(image, predicate):
    return sum(1 for p in image.getdata() if predicate(p))


def is_close(p, colour, tolerance=24):
    return all(abs(a - b) <= tolerance for a, b in zip(p, colour))


def columns_with(image, predicate):
    """Sorted x positions (within image) of the columns holding a matching pixel."""
    w, h = image.size
    px = image.load()
    return [x for x in range(w) if any(predicate(px[x, y]) for y in range(h))]


def pixels_near(image, colour, tolerance=24):
    return count_pixels(image, lambda p: is_close(p, colour, tolerance))


def dominant_colour(image):
    colours = image.getcolors(maxcolors=1 << 24)
    return max(colours)[1]


def user_home(user):
    """A fresh home folder owned by user, for a program run as that user."""
    home = tempfile.mkdtemp(prefix="display-home.")
    entry = pwd.getpwnam(user)
    os.chown(home, entry.pw_uid, entry.pw_gid)
    os.chmod(home, 0o700)
    return home


class Artefacts:
    """Screenshots kept in a folder of the build tree (CI artefacts, never committed)."""

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        self.count = 0

    def shot(self, name):
        self.count += 1
        return screenshot(os.path.join(self.folder, f"{self.count:02d}-{name}.png"))


def main(test):
    """Runs test() and turns a DisplayTestFailure into a one-line failure and exit 1."""
    if not os.environ.get("DISPLAY"):
        print("no X display: run me through scripts/with-xvfb.sh", file=sys.stderr)
        sys.exit(1)
    if not shutil.which("xdotool"):
        print("xdotool is not installed", file=sys.stderr)
        sys.exit(1)
    try:
        test()
    except DisplayTestFailure as e:
        print(f"FAIL: {e}", file=sys.stderr)
        sys.exit(1)
    print("passed")
