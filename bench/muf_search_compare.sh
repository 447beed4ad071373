#!/usr/bin/env bash
# Times bench/muf_search_compare.cpp against this checkout's Release build
# and against commit OLD of the same repository, alternately.
# Usage: muf_search_compare.sh BUILD_DIR OLD_COMMIT [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd); old=$2; rounds=${3:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git -C "$here" worktree add --detach "$work/old" "$old" >/dev/null 2>&1
trap 'git -C "$here" worktree remove --force "$work/old"; rm -rf "$work"' EXIT
cmake -S "$work/old" -B "$work/old-build" -DCMAKE_BUILD_TYPE=Release -DRADIOPROP_BUILD_BENCH=OFF >/dev/null
cmake --build "$work/old-build" -j "${RADIOPROP_JOBS:-4}" --target hf_core >/dev/null
link() {  # source tree, build tree, program
  local inc=""
  for d in hf pellac plasma host parallel; do inc="$inc -I$1/$d"; done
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
  echo "old ($old): $("$work/old.bin")"
  echo "new: $("$work/new.bin")"
done
