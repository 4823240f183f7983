"""Each program of the package runs from where the package puts it, on the
test run's X display: one row per installed program."""

import argparse
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gui"))
import xdriver  # noqa: E402
from unpacked_package import made_package  # noqa: E402

ROOT = None


def window_opens_and_closes(test, program):
    with xdriver.Program(program, {"LANG": "en_US.UTF-8"}) as running:
        window = xdriver.wait_window(" Pixamp 0.9")
        xdriver.run("xdotool", "mousemove", "--window", str(window), "20", "120")
        xdriver.run("xdotool", "windowfocus", "--sync", str(window))
        xdriver.run("xdotool", "key", "Escape")
        code = running.process.wait(10)
        test.assertEqual(code, 0, running.close())


def converts_without_a_display(test, program):
    """The command-line program answers and converts with no display at all."""
    environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    version = subprocess.run([program, "--version"], capture_output=True, text=True, env=environment)
    test.assertEqual((version.returncode, version.stdout), (0, "pixamp-cli 0.9\n"), version.stderr)
    with tempfile.TemporaryDirectory() as folder:
        picture, mp3 = os.path.join(folder, "sun.jpg"), os.path.join(folder, "song.mp3")
        for source, target in (("color=c=orange:s=320x240", picture), ("sine=duration=1", mp3)):
            subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", source, "-frames:v", "1", target]
                           if target == picture else
                           ["ffmpeg", "-v", "error", "-f", "lavfi", "-i", source, "-c:a", "libmp3lame", target],
                           check=True, stdin=subprocess.DEVNULL)
        made = subprocess.run([program, picture, mp3], capture_output=True, text=True, env=environment)
        test.assertEqual(made.returncode, 0, made.stderr)
        test.assertGreater(os.path.getsize(os.path.join(folder, "song.mp4")), 0)


# The installed path under the package's root, and what shows it works.
PROGRAMS = {
    "usr/bin/pixamp": window_opens_and_closes,
    "usr/bin/pixamp-cli": converts_without_a_display,
}


class InstalledPrograms(unittest.TestCase):
    def test_every_program_runs_from_its_installed_path(self):
        for path, works in PROGRAMS.items():
            with self.subTest(program=path):
                works(self, os.path.join(ROOT, path))

    def test_every_installed_program_has_a_row(self):
        installed = {os.path.join("usr/bin", name) for name in os.listdir(os.path.join(ROOT, "usr/bin"))}
        self.assertEqual(installed, set(PROGRAMS))


if __name__ == "__main__":
    xdriver.require_display()
    parser = argparse.ArgumentParser()
    parser.add_argument("--made", required=True)
    args, rest = parser.parse_known_args()
    _, ROOT = made_package(args.made)
    unittest.main(argv=[sys.argv[0]] + rest)
