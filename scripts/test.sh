#!/usr/bin/env bash
# Sets up a Debian machine, builds, and runs every test: once in a release
# build, once with AddressSanitizer and UndefinedBehaviorSanitizer.
# RADIOPROP_JOBS: parallel build and test jobs (default: every core).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/jobs.sh"
"$here/scripts/setup.sh"
"$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=Release
ctest --test-dir "$here/build" --output-on-failure -j "$jobs"
"$here/scripts/build.sh" "$here/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRADIOPROP_SANITIZE=ON -DRADIOPROP_BUILD_BENCH=OFF
ctest --test-dir "$here/build-sanitize" --output-on-failure -j "$jobs"
