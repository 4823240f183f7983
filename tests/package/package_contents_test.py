"""What the Debian package holds and says about itself: its files lie where
Debian and the desktop look for them, its Depends field covers what the
programs link, the theme icons are the program's XPM at each size, and
lintian, appstreamcli and desktop-file-validate accept it."""

import argparse
import gzip
import os
import re
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree
from email.utils import parsedate_to_datetime

from png_pixels import read_rgba
from unpacked_package import made_package

ARGS = None
DEB = None
ROOT = None

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
METAINFO = "usr/share/metainfo/io.github.pixamp.pixamp.metainfo.xml"
DESKTOP_ENTRY = "usr/share/applications/pixamp.desktop"
# Every file of the package; nothing from the tests or the examples.
FILES = {
    "usr/bin/pixamp",
    "usr/bin/pixamp-cli",
    "usr/share/man/man1/pixamp.1.gz",
    "usr/share/man/man1/pixamp-cli.1.gz",
    DESKTOP_ENTRY,
    METAINFO,
    "usr/share/pixmaps/pixamp.xpm",
    "usr/share/doc/pixamp/copyright",
    "usr/share/doc/pixamp/changelog.gz",
    *(f"usr/share/icons/hicolor/{n}x{n}/apps/pixamp.png" for n in ICON_SIZES),
}


def run(*command):
    """(exit status, standard output and error together) of `command`."""
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return done.returncode, done.stdout


def control_field(name):
    return subprocess.run(["dpkg-deb", "--field", DEB, name], check=True, capture_output=True,
                          text=True).stdout.strip()


def package_names(relations):
    """The package names in a Depends-like field, without versions; every alternative counts."""
    names = {re.split(r"[\s(:]", alternative.strip())[0]
             for relation in relations.split(",") for alternative in relation.split("|")}
    return names - {""}


def linked_packages(binary):
    """The packages that hold the shared libraries `binary` names as NEEDED."""
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", run("readelf", "-d", binary)[1])
    found = dict(re.findall(r"^\s*(\S+) => (\S+)", run("ldd", binary)[1], re.M))
    owners = set()
    for soname in needed:
        library = os.path.realpath(found[soname])
        # Under a merged /usr the same file has two names, and dpkg knows one.
        for line in run("dpkg-query", "--search", "*/" + soname)[1].splitlines():
            package, path = line.split(": ", 1)
            if os.path.realpath(path) == library:
                owners.add(package.split(":")[0])
    return owners


def xpm_pixels(path):
    """The rows of our XPM's pixels as (r, g, b, a); `None` is transparent."""
    with open(path) as f:
        literals = re.findall(r'"([^"]*)"', f.read())
    colours = int(literals[0].split()[2])
    palette = {}
    for line in literals[1:1 + colours]:
        value = line[1:].split()[1]
        palette[line[0]] = (0, 0, 0, 0) if value == "None" else (*bytes.fromhex(value[1:]), 255)
    return [[palette[c] for c in row] for row in literals[1 + colours:]]


def covered(target, size, source):
    """The source cells that target cell `target` of `size` overlaps, both spanning one length."""
    return range(target * source // size, -(-(target + 1) * source // size))


def visible(pixel):
    return pixel if pixel[3] else (0, 0, 0, 0)


def overall(rows):
    """The mean coverage and mean colour, weighted by coverage, of a picture."""
    pixels = [p for row in rows for p in row]
    return [sum(p[3] for p in pixels) / len(pixels)] + \
        [sum(p[c] * p[3] for p in pixels) / 255 / len(pixels) for c in range(3)]


class PackageContents(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # One lintian run for the whole class: it is the slow check.
        cls.lintian = run("lintian", "--pedantic", DEB)[1]

    def test_files_are_where_debian_and_the_desktop_look_for_them(self):
        installed = {os.path.relpath(os.path.join(folder, name), ROOT)
                     for folder, _, names in os.walk(ROOT) for name in names}
        self.assertEqual(installed, FILES)

    def test_depends_names_every_library_the_programs_link_and_the_encoder(self):
        depends = package_names(control_field("Depends"))
        self.assertIn("ffmpeg", depends)
        # A library's symbols may name the package that pulls in the flavour
        # holding it (libtag1v5 for libtag1v5-vanilla): what those depend on counts.
        brought = depends | {name for package in depends
                             for name in package_names(run("dpkg-query", "--show", "--showformat=${Depends}",
                                                           package)[1])}
        for program in os.listdir(os.path.join(ROOT, "usr/bin")):
            with self.subTest(program=program):
                linked = linked_packages(os.path.join(ROOT, "usr/bin", program))
                self.assertIn("libc6", linked, "the libraries were not traced to their packages")
                for package in linked:
                    # A library's shlibs may name a virtual package its real one provides.
                    provides = run("dpkg-query", "--show", "--showformat=${Provides}", package)[1]
                    self.assertTrue(({package} | package_names(provides)) & brought, package)

    def test_theme_icons_are_the_programs_xpm_at_each_size(self):
        source = xpm_pixels(os.path.join(ARGS.source, "res/pixamp.xpm"))
        side = len(source)
        for size in ICON_SIZES:
            with self.subTest(size=size):
                icon = os.path.join(ROOT, f"usr/share/icons/hicolor/{size}x{size}/apps/pixamp.png")
                width, height, rows = read_rgba(icon)
                self.assertEqual((width, height), (size, size))
                # Wherever the picture is of one colour, the icon shows just that colour.
                checked = 0
                for y in range(size):
                    for x in range(size):
                        under = {source[sy][sx] for sy in covered(y, size, side) for sx in covered(x, size, side)}
                        if len(under) == 1:
                            self.assertEqual(visible(rows[y][x]), under.pop(), f"pixel {x},{y}")
                            checked += 1
                self.assertGreater(checked, size * size // 2)
                if size == side:
                    self.assertEqual([[visible(p) for p in row] for row in rows], source)
                elif size > side:  # grown pixel by pixel: no blended colours
                    palette = {p for row in source for p in row}
                    self.assertLessEqual({visible(p) for row in rows for p in row}, palette)
                else:  # shrunk by averaging areas: the whole keeps its coverage and colour
                    for got, expected in zip(overall(rows), overall(source)):
                        self.assertAlmostEqual(got, expected, delta=0.5)

    def test_lintian_finds_no_error_and_no_warning(self):
        tags = [line for line in self.lintian.splitlines() if re.match(r"[EW]: ", line)]
        self.assertEqual(tags, [], self.lintian)

    def test_appstream_metadata_validates_and_names_this_release(self):
        code, output = run("appstreamcli", "validate", "--no-net", os.path.join(ROOT, METAINFO))
        self.assertEqual(code, 0, output)
        self.assertEqual([line for line in output.splitlines() if re.match(r"[EW]: ", line)], [], output)

        component = ElementTree.parse(os.path.join(ROOT, METAINFO)).getroot()
        self.assertEqual(component.findtext("id") + ".metainfo.xml", os.path.basename(METAINFO))
        self.assertEqual(component.findtext("launchable"), os.path.basename(DESKTOP_ENTRY))
        newest = component.find("releases/release")
        self.assertEqual(newest.get("version"), control_field("Version"))
        with gzip.open(os.path.join(ROOT, "usr/share/doc/pixamp/changelog.gz"), "rt") as changelog:
            entry = changelog.read()
        self.assertTrue(entry.startswith(f"pixamp ({control_field('Version')})"), entry)
        released = parsedate_to_datetime(re.search(r"^ -- .*?>  (.+)$", entry, re.M).group(1))
        self.assertEqual(newest.get("date"), released.date().isoformat(), "the changelog and AppStream disagree")

    def test_desktop_entry_validates(self):
        self.assertEqual(run("desktop-file-validate", os.path.join(ROOT, DESKTOP_ENTRY)), (0, ""))

    def test_version_is_the_projects(self):
        self.assertEqual(control_field("Version"), ARGS.version)


# The pages are checked from the source, so those of programs not packaged
# yet are held to the same rules.
class ManualPages(unittest.TestCase):
    def test_pages_format_without_warnings(self):
        folder = os.path.join(ARGS.source, "man")
        pages = sorted(name for name in os.listdir(folder) if name.endswith(".1"))
        self.assertIn("pixamp.1", pages)
        checks = {
            "groff": ("groff", "-man", "-Tutf8", "-ww", "-z"),
            "man": ("man", "--warnings", "-l"),
        }
        for page in pages:
            for tool, command in checks.items():
                with self.subTest(page=page, tool=tool):
                    done = subprocess.run([*command, os.path.join(folder, page)], stdout=subprocess.DEVNULL,
                                          stderr=subprocess.PIPE, text=True, env=dict(os.environ, MANWIDTH="80"))
                    self.assertEqual((done.returncode, done.stderr), (0, ""))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--made", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--version", required=True)
    ARGS, rest = parser.parse_known_args()
    DEB, ROOT = made_package(ARGS.made)
    unittest.main(argv=[sys.argv[0]] + rest)
