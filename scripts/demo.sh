#!/usr/bin/env bash
# Sets up a Debian machine, builds the three MEX functions and runs the
# example study in Octave, without a display. Usage: demo.sh [output folder]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$here/demo-output"}
"$here/scripts/setup.sh"
"$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=Release
mkdir -p "$out"
cd "$here/examples"
octave --no-gui --norc --quiet --no-history --no-window-system --eval \
  "addpath('$here/build/mex'); addpath('$here/examples'); run_study('$out')"
