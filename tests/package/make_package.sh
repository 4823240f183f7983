#!/bin/sh
# Makes the Debian package of the build folder $1 with CPack, into the folder
# $2 (emptied first), and unpacks it into $2/root as dpkg would install it.
set -eu
build=$1
made=$2
rm -rf "$made"
mkdir -p "$made"
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$made" >"$made/cpack.log" 2>&1; then
  cat "$made/cpack.log" >&2
  exit 1
fi
set -- "$made"/*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  echo "make_package: expected one package in $made, found: $*" >&2
  exit 1
fi
dpkg-deb -x "$1" "$made/root"
echo "made $1"
