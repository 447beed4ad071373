#!/usr/bin/env bash
# Times bench/muf_search_compare.cpp (hf_predict's one call and the
# examples' 281-frequency oblique ionogram with pellac_link) built against
# this checkout's Release build and against commit OLD of the same
# repository, the two run alternately.
# Usage: muf_search_compare.sh BUILD_DIR OLD_COMMIT [ROUNDS [CALLS]]
# CALLS: calls of each kind per round, the best reported (default 3).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd); old=$2; rounds=${3:-3}; calls=${4:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git -C "$here" worktree add --detach "$work/old" "$old" >/dev/null 2>&1
trap 'git -C "$here" worktree remove --force "$work/old"; rm -rf "$work"' EXIT
cmake -S "$work/old" -B "$work/old-build" -DCMAKE_BUILD_TYPE=Release -DRADIOPROP_BUILD_BENCH=OFF >/dev/null
cmake --build "$work/old-build" -j "${RADIOPROP_JOBS:-4}" --target hf_core >/dev/null
link() {  # source tree, build tree, program
  local inc=""
  for d in hf pellac plasma host parallel errors constants; do inc="$inc -I$1/$d"; done
  local libs
  libs=$(find "$2" -name '*.a' ! -name '*gtest*' ! -name '*gmock*' ! -name 'libhf_core.a' ! -name 'libpellac_core.a')
  # shellcheck disable=SC2086
  g++ -std=c++20 -O2 -ffp-contract=off $inc "$here/bench/muf_search_compare.cpp" -o "$3" \
    "$2/hf/libhf_core.a" "$2/pellac/libpellac_core.a" $libs "$2/hf/libhf_core.a" -lpthread
}
link "$work/old" "$work/old-build" "$work/old.bin"
link "$here" "$build" "$work/new.bin"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
for r in $(seq "$rounds"); do
  echo "round $r, load: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "old ($old):"; "$work/old.bin" "$calls"
  echo "new:"; "$work/new.bin" "$calls"
done
