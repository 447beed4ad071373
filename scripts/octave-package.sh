#!/usr/bin/env bash
# Makes the Octave package radioprop-VERSION.tar.gz: pkg install compiles the
# sources in it with the project's CMake build; pkg load radioprop then gives
# the functions with their help, and the examples.
# Usage: octave-package.sh [output folder]   (default: the current folder).
# Prints the path of the package.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "${1:-.}"
out=$(cd "${1:-.}" && pwd)
version=$(sed -n 's/^project(radioprop VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
[ -n "$version" ] || { echo "octave-package: no version in CMakeLists.txt" >&2; exit 1; }
grep -qx "version: \"$version\"" "$here/CITATION.cff" ||
  { echo "octave-package: CITATION.cff does not give version $version" >&2; exit 1; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/radioprop-package.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
pkg="$tmp/radioprop-$version"
mkdir -p "$pkg/inst" "$pkg/src/radioprop"

# What the package's build needs of the tree, and nothing built.
tar -C "$here" --exclude='*.configure.log' -cf - \
    CMakeLists.txt LICENSE CITATION.cff cmake constants host errors parallel pellac plasma zorvan hf scripts/jobs.sh |
  tar -C "$pkg/src/radioprop" -xf -
cp "$here/scripts/octave-package.mk" "$pkg/src/Makefile"
cp "$here/examples/"*.m "$pkg/inst/"
cp "$here/LICENSE" "$pkg/COPYING"
cat >"$pkg/DESCRIPTION" <<DESC
Name: radioprop
Version: $version
Date: $(date -u +%F)
Author: the radioprop developers
Maintainer: the radioprop developers
Title: Radio propagation: HF rays through the ionosphere, microwave loss through the troposphere
Description: plasma builds a climatological ionosphere along a radio path,
 Pellac traces an HF ray hop by hop through it over a spherical Earth, and
 Zorvan computes the one-way loss over irregular terrain or sea through a
 refracting, ducting troposphere. plasma_volume gives the ionosphere on a
 latitude-longitude-height grid with the Earth's field, and pellac_3d traces
 ordinary and extraordinary rays in three dimensions through it; pellac_fan,
 pellac_link and hf_predict give fans, links and HF predictions. The
 package compiles the C++ sources with
 CMake (3.20 or later) and a C++20 compiler.
Depends: octave (>= 7.0.0)
License: BSD-3-Clause
Categories: Radio propagation
DESC
cat >"$pkg/CITATION" <<CIT
To cite radioprop in publications, use:

  the radioprop developers, radioprop $version, 2026. BSD-3-Clause licence.

The metadata for citation managers is in CITATION.cff in the source tree.
CIT
tar -C "$tmp" -czf "$out/radioprop-$version.tar.gz" "radioprop-$version"
echo "$out/radioprop-$version.tar.gz"
