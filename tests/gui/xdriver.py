"""Drives a real program on an X display from outside, as a person would:
windows are found by title, read with xwininfo, clicked and typed into with
xdotool, and photographed with ffmpeg's X11 grabber."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77  # CTest's code for a test that cannot run here


def require_display():
    if not os.environ.get("DISPLAY"):
        print("skipped: needs an X display", file=sys.stderr)
        sys.exit(SKIP)


def run(*args, check=True):
    return subprocess.run(args, check=check, capture_output=True, text=True).stdout


def wait_for(predicate, timeout=20.0, interval=0.05, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    raise AssertionError(f"timed out waiting for {what}")


def find_windows(title):
    """Ids of the mapped windows whose name is exactly `title`."""
    out = run("xdotool", "search", "--onlyvisible", "--name", "^" + re.escape(title) + "$", check=False)
    return [int(w) for w in out.split()]


def wait_window(title, timeout=20.0):
    return wait_for(lambda: (find_windows(title) or [None])[0], timeout, what=f"window {title!r}")


def geometry(window):
    """(x, y, width, height) of a window's client area on the screen."""
    info = run("xwininfo", "-id", str(window))
    field = lambda name: int(re.search(rf"{name}:\s+(-?\d+)", info).group(1))
    return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))


def screen_size():
    info = run("xwininfo", "-root")
    return (int(re.search(r"Width:\s+(\d+)", info).group(1)), int(re.search(r"Height:\s+(\d+)", info).group(1)))


def click(window, x, y):
    run("xdotool", "mousemove", "--window", str(window), str(x), str(y), "click", "1")


def screenshot(window, path):
    x, y, w, h = geometry(window)
    run("ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-draw_mouse", "0",
        "-video_size", f"{w}x{h}", "-i", f"{os.environ['DISPLAY']}+{x},{y}",
        "-frames:v", "1", path)


class Program:
    """The program under test, started with its own HOME and environment."""

    def __init__(self, app, env=None, cwd=None, wrap=()):
        self.home = tempfile.mkdtemp(prefix="pixamp-home-")
        os.makedirs(os.path.join(self.home, ".local", "share"))
        if wrap:  # the program runs as another user, who must be able to use this HOME
            for folder in (self.home, os.path.join(self.home, ".local"), os.path.join(self.home, ".local", "share")):
                os.chmod(folder, 0o777)
        environment = dict(os.environ, HOME=self.home)
        for name in ("LC_ALL", "LC_MESSAGES", "LANGUAGE"):
            environment.pop(name, None)
        environment.update(env or {})
        self.output = None
        self.process = subprocess.Popen([*wrap, app], env=environment, cwd=cwd or self.home,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

    def close(self):
        """Ends the program if it still runs; returns everything it printed."""
        if self.output is not None:
            return self.output
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.output = self.process.stdout.read().decode(errors="replace")
        self.process.stdout.close()
        shutil.rmtree(self.home, ignore_errors=True)
        return self.output

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
