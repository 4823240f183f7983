"""Closing the window while a conversion runs ends the real program cleanly:
the worker is still using the texts and the widgets when the event loop ends.
The encoder is stopped with it, and no unfinished file is left behind."""

import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gui"))
import xdriver  # noqa: E402

TITLE = " Pixamp 0.9"
ARGS = None


def pick(title, path):
    dialog = xdriver.wait_window(title)
    time.sleep(0.5)
    xdriver.run("xdotool", "mousemove", "--window", str(dialog), "200", "200")
    xdriver.run("xdotool", "windowfocus", "--sync", str(dialog))
    xdriver.run("xdotool", "key", "--clearmodifiers", "ctrl+l")
    time.sleep(0.2)
    xdriver.run("xdotool", "type", "--delay", "10", path)
    time.sleep(0.3)
    xdriver.run("xdotool", "key", "Return")


def alive(pid):
    """Whether process `pid` runs (a zombie has ended)."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def children_named(pid, name):
    out = subprocess.run(["pgrep", "-P", str(pid), "-x", name], capture_output=True, text=True).stdout
    return out.split()


class CloseWhileConverting(unittest.TestCase):
    def test_escape_during_the_encoder_run_ends_the_process_with_success(self):
        with tempfile.TemporaryDirectory() as media, tempfile.TemporaryDirectory() as runtime:
            picture = os.path.join(media, "big.jpg")
            song = os.path.join(media, "long.mp3")
            # Large enough that the encoder is still at work when the window closes.
            xdriver.run("ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i", "testsrc=s=3840x2160", "-frames:v", "1",
                        picture)
            xdriver.run("ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i", "sine=duration=3600", "-ar", "22050",
                        "-c:a", "libmp3lame", "-b:a", "8k", song)
            encoders = []  # every encoder seen, ended in the end whatever the result
            try:
                with xdriver.Program(ARGS.app, {"LANG": "en_US.UTF-8", "XDG_RUNTIME_DIR": runtime}) as program:
                    window = xdriver.wait_window(TITLE)
                    xdriver.click(window, 135, 25)
                    pick("Pick a image to the video", picture)
                    pick("Pick a mp3 to the video", song)
                    encoders += xdriver.wait_for(lambda: children_named(program.process.pid, "ffmpeg"), timeout=30,
                                                 what="the encoder to start")
                    # Into the second run, which writes the video.
                    encoders += xdriver.wait_for(
                        lambda: subprocess.run(["pgrep", "-P", str(program.process.pid), "-f", "libx264"],
                                               capture_output=True, text=True).stdout.split(),
                        timeout=60, what="the video to be started")

                    xdriver.run("xdotool", "mousemove", "--window", str(window), "20", "120")
                    xdriver.run("xdotool", "windowfocus", "--sync", str(window))
                    xdriver.run("xdotool", "key", "Escape")
                    try:
                        code = program.process.wait(30)
                    except subprocess.TimeoutExpired:
                        self.fail("the program did not end when its window closed")
                    output = program.close()
                    self.assertEqual(code, 0, output)
                    self.assertNotIn("Sanitizer", output)
                    self.assertNotIn("terminate", output)
                running = [pid for pid in encoders if alive(pid)]
                self.assertEqual(running, [], "the encoder still runs")
                self.assertEqual(sorted(os.listdir(media)), ["big.jpg", "long.mp3"], "unfinished files were left")
                self.assertEqual(os.listdir(runtime), [], "work files were left")
            finally:
                for pid in encoders:
                    try:
                        os.kill(int(pid), signal.SIGKILL)
                    except ProcessLookupError:
                        pass

if __name__ == "__main__":
    xdriver.require_display()
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
