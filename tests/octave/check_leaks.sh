#!/usr/bin/env bash
# Runs test_leaks (every call of leak_calls, a hundred times each) in Octave
# with LeakSanitizer and fails on any leak allocated in a MEX call. Octave
# unloads the MEX files before LeakSanitizer reports at exit, so their own
# frames show as "<unknown module>": a leak belongs to the project when its
# stack passes through Octave's call_mex or names a file of the repository.
# Usage: check_leaks.sh CXX OCTAVE MEX_DIR
set -u
cxx=$1; octave=$2; mex_dir=$3
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
cd "$here"
ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:log_path=$logs/lsan" \
LSAN_OPTIONS="suppressions=$here/lsan_octave.supp:print_suppressions=0:exitcode=0" \
  "$root/scripts/octave-sanitized.sh" "$cxx" "$octave" --no-gui --norc --quiet --no-history \
  --no-window-system --eval "addpath('$mex_dir'); run_octave_test('test_leaks')"
status=$?
if [ $status -ne 0 ]; then
  echo "test_leaks failed (status $status)"; exit 1
fi
found=0
for log in "$logs"/lsan*; do
  [ -e "$log" ] || continue
  # One leak per blank-line separated block.
  ours=$(awk -v root="$root/" 'BEGIN { RS = "" } /leak of/ && (/call_mex/ || index($0, root) || /\.mex/)' "$log")
  if [ -n "$ours" ]; then
    printf '%s\n\n' "$ours"
    found=1
  fi
done
if [ $found -ne 0 ]; then
  echo "leaks allocated in MEX calls (above)"; exit 1
fi
echo "no leak from a MEX call"
