"""The main window as a person sees it: title, size, place on the screen,
both languages, and the Donate button."""

import argparse
import os
import shutil
import stat
import sys
import tempfile
import time
import unittest

import xdriver

TITLE = " Pixamp 0.9"
ARGS = None


class MainWindowTest(unittest.TestCase):
    def test_title_size_and_centre_in_every_language(self):
        width, height = xdriver.screen_size()
        for lang in ("en_US.UTF-8", "pt_BR.UTF-8", "pt_PT.UTF-8", "pt_AO.UTF-8"):
            with self.subTest(lang=lang), xdriver.Program(ARGS.app, {"LANG": lang}) as program:
                window = xdriver.wait_window(TITLE)
                self.assertEqual(xdriver.geometry(window),
                                 (width // 2 - 270 // 2, height // 2 - 150 // 2, 270, 150))
                if ARGS.screenshots:
                    os.makedirs(ARGS.screenshots, exist_ok=True)
                    xdriver.screenshot(window, os.path.join(ARGS.screenshots, f"window-{lang[:5]}.png"))

    def test_donate_opens_the_donation_page_and_leaves_the_window(self):
        with tempfile.TemporaryDirectory() as bin_dir:
            record = os.path.join(bin_dir, "record")
            opener = os.path.join(bin_dir, "xdg-open")
            with open(opener, "w") as f:
                f.write('#!/bin/sh\nprintf "%s\\n" "$@" > "$RECORD.tmp" && mv "$RECORD.tmp" "$RECORD"\n')
            os.chmod(opener, stat.S_IRWXU)
            env = {"LANG": "en_US.UTF-8", "RECORD": record, "PATH": bin_dir + ":" + os.environ["PATH"]}
            with xdriver.Program(ARGS.app, env) as program:
                window = xdriver.wait_window(TITLE)
                before = xdriver.geometry(window)
                xdriver.click(window, 195, 68)  # middle of the Donate button, above the text box
                xdriver.wait_for(lambda: os.path.exists(record), what="xdg-open to be called")
                with open(record) as f:
                    self.assertEqual(f.read(), ARGS.donate_url + "\n")
                self.assertIsNone(program.process.poll(), "the program must keep running")
                self.assertEqual(xdriver.find_windows(TITLE), [window])
                self.assertEqual(xdriver.geometry(window), before)


    def test_starts_normally_whatever_the_settings_file_holds(self):
        header = "22 serialization::archive 13 0 0 "
        cases = {
            "first start": None,
            "two folders": header + "2 0 8 /photos/ 7 /songs/",
            "damaged": "22 serialization::archive 13 0 0 2 0 80 /pho",
            "empty": "",
            "one folder": header + "1 0 8 /photos/",
        }
        for case, content in cases.items():
            with self.subTest(case=case), tempfile.TemporaryDirectory() as folder:
                program = os.path.join(folder, "pixamp")
                shutil.copy(ARGS.app, program)
                settings = os.path.join(folder, "pixamp.ini")
                if content is not None:
                    with open(settings, "w") as f:
                        f.write(content)
                with xdriver.Program(program, {"LANG": "en_US.UTF-8"}, cwd="/") as running:
                    xdriver.wait_window(TITLE)
                    time.sleep(0.3)
                    self.assertIsNone(running.process.poll(), "the program must keep running")
                if content is None:
                    self.assertFalse(os.path.exists(settings), "start-up never writes the settings file")
                else:
                    with open(settings) as f:
                        self.assertEqual(f.read(), content, "start-up leaves the settings file alone")

    def test_starts_from_a_folder_it_cannot_write(self):
        with tempfile.TemporaryDirectory() as folder:
            program = os.path.join(folder, "pixamp")
            shutil.copy(ARGS.app, program)
            os.chmod(folder, 0o755)
            wrap = []
            if os.geteuid() == 0:  # root may write anywhere: run as nobody instead
                wrap = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
            else:
                os.chmod(folder, 0o555)
            try:
                with xdriver.Program(program, {"LANG": "en_US.UTF-8"}, cwd="/", wrap=wrap) as running:
                    xdriver.wait_window(TITLE)
                    time.sleep(0.3)
                    self.assertIsNone(running.process.poll(), "the program must keep running")
            finally:
                os.chmod(folder, 0o755)
            self.assertEqual(os.listdir(folder), ["pixamp"])


if __name__ == "__main__":
    xdriver.require_display()
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--donate-url", required=True)
    parser.add_argument("--screenshots")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
