"""Where the package checks find what make_package.sh made: the .deb and
the tree it was unpacked to, laid out as an installed system has it."""

import glob
import os


def made_package(folder):
    """(the package file, the root it was unpacked into) in `folder`."""
    packages = glob.glob(os.path.join(folder, "*.deb"))
    if len(packages) != 1:
        raise SystemExit(f"expected one package in {folder}, found {packages}")
    return packages[0], os.path.join(folder, "root")
