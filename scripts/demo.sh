#!/usr/bin/env bash
# Sets up a Debian machine, builds the three MEX functions and runs the
# example study in Octave, without a display.
# Usage: demo.sh [output folder]   (default: demo-output in the checkout).
# With RADIOPROP_DOCS_DIR set, small copies of the main pictures
# are written there too (the README's pictures: RADIOPROP_DOCS_DIR=docs).
# RADIOPROP_JOBS: parallel build jobs (default: every core).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/jobs.sh"
out=${1:-"$here/demo-output"}
"$here/scripts/setup.sh"
build="$here/build"
mkdir -p "$build"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "$jobs" --target radioprop_mex
mkdir -p "$out"
docs=${RADIOPROP_DOCS_DIR:-}
[ -z "$docs" ] || { mkdir -p "$docs"; docs=$(cd "$docs" && pwd); }
# Folders reach Octave through the environment, never as code, so that any
# folder name is safe.
export RADIOPROP_OUT=$(cd "$out" && pwd) RADIOPROP_DOCS=$docs
export RADIOPROP_MEX="$build/mex" RADIOPROP_EXAMPLES="$here/examples"
cd "$RADIOPROP_OUT"
octave --no-gui --norc --quiet --no-history --no-window-system --eval \
  "addpath(getenv('RADIOPROP_MEX')); addpath(getenv('RADIOPROP_EXAMPLES')); run_study(getenv('RADIOPROP_OUT'), 'full', getenv('RADIOPROP_DOCS'));"
