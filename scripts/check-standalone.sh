#!/usr/bin/env bash
# Configures a copy of the source tree made in a temporary folder, with
# nothing beside it, and builds plasma: proves that a clone needs no data
# from outside the repository. Then that a damaged coefficient file stops the
# configure with its name.
# Usage: check-standalone.sh   (RADIOPROP_JOBS: parallel build jobs)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/jobs.sh"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/radioprop-standalone.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/src"
if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # The files of a clone: tracked ones and new ones not ignored, as they are now.
  (cd "$here" && git ls-files -z --cached --others --exclude-standard |
     xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
     tar --null -T - -cf -) | tar -C "$tmp/src" -xf -
else
  tar -C "$here" --exclude='./build*' --exclude='./demo-output' -cf - . | tar -C "$tmp/src" -xf -
fi
cmake -S "$tmp/src" -B "$tmp/build" -DCMAKE_BUILD_TYPE=Release \
  -DRADIOPROP_BUILD_TESTS=OFF -DRADIOPROP_BUILD_BENCH=OFF >"$tmp/configure.log" 2>&1 ||
  { cat "$tmp/configure.log"; echo "check-standalone: configure of a copy of the tree failed" >&2; exit 1; }
targets=(plasma_core)
grep -q "MEX host: NONE" "$tmp/configure.log" || targets+=(plasma)
cmake --build "$tmp/build" -j "$jobs" --target "${targets[@]}" >"$tmp/build.log" 2>&1 ||
  { cat "$tmp/build.log"; echo "check-standalone: build of ${targets[*]} failed" >&2; exit 1; }
echo "check-standalone: a copy of the tree alone configures and builds ${targets[*]}"
# One changed digit in one coefficient file.
sed -i '3s/5/6/' "$tmp/src/plasma/data/ursi14.asc"
if cmake -S "$tmp/src" -B "$tmp/damaged" -DRADIOPROP_BUILD_TESTS=OFF -DRADIOPROP_BUILD_BENCH=OFF \
     >"$tmp/damaged.log" 2>&1; then
  echo "check-standalone: a damaged ursi14.asc was accepted" >&2; exit 1
fi
grep -q "damaged .*ursi14.asc" <(tr -s ' \n' ' ' <"$tmp/damaged.log") ||
  { cat "$tmp/damaged.log"; echo "check-standalone: the error does not name ursi14.asc" >&2; exit 1; }
echo "check-standalone: a damaged coefficient file stops the configure, named"
