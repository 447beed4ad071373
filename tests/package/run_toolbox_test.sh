#!/usr/bin/env bash
# Installs the toolbox into a temporary folder and checks it from Octave.
# Usage: run_toolbox_test.sh install|package OCTAVE BUILD_DIR MEX_DIR "NAMES"
set -euo pipefail
mode=$1 octave=$2 build=$3 mex=$4 names=$5
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/radioprop-$mode.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
case $mode in
  install)
    cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" ||
      { cat "$tmp/install.log"; exit 1; }
    target="$tmp/prefix/radioprop" ;;
  package)
    target=$(bash "$source_dir/scripts/octave-package.sh" "$tmp") ;;
  *) echo "run_toolbox_test: unknown mode $mode" >&2; exit 2 ;;
esac
# Paths and names reach Octave through the environment, never as code.
export RADIOPROP_TEST_MODE=$mode RADIOPROP_TEST_TARGET=$target RADIOPROP_TEST_TMP=$tmp
export RADIOPROP_TEST_MEX=$mex RADIOPROP_TEST_NAMES=$names RADIOPROP_TEST_DIR=$here
cd "$tmp"
# Not exec: the temporary folder is removed when Octave is done.
"$octave" --no-gui --norc --quiet --no-history --no-window-system --eval \
  "addpath(getenv('RADIOPROP_TEST_DIR')); addpath(fullfile(getenv('RADIOPROP_TEST_DIR'), '..', 'octave')); run_octave_test('test_toolbox')"
