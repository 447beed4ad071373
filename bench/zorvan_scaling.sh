#!/usr/bin/env bash
# The thread-scaling table of Zorvan: the two whole benchmark runs, (a) the
# sea with a duct and (b) the hilly land, at each thread count set through
# RADIOPROP_THREADS, with the time of their march alone; the best of a few
# repetitions, as a Markdown table. The count 'default' runs without the
# variable: the march then takes the cores that other work leaves free.
# Usage: bench/zorvan_scaling.sh [build folder] [repetitions] [thread counts...]
#   defaults: build, 3, 1 2 4 8, every core and default
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build"}
reps=${2:-3}
shift $(($# > 2 ? 2 : $#))
counts=("$@")
((${#counts[@]})) || counts=(1 2 4 8 "$(nproc)" default)
bench="$build/bench/bench_zorvan_runs"
[ -x "$bench" ] || { echo "zorvan_scaling: $bench not found; build with Google Benchmark installed" >&2; exit 1; }

best() {  # best real time (s) of benchmark $2 at $1 threads
  local run=(env -u RADIOPROP_THREADS)
  [ "$1" = default ] || run+=("RADIOPROP_THREADS=$1")
  "${run[@]}" "$bench" --benchmark_filter="^$2/" --benchmark_repetitions="$reps" \
    --benchmark_format=csv 2>/dev/null |
    awk -F, -v name="$2" 'index($1, "\"" name "/") == 1 && $1 !~ /_(mean|median|stddev|cv)"$/ {
        t = $3 + 0; if (best == "" || t < best) best = t } END { print best }'
}

# The march alone (BM_*March/0: the thread count of RADIOPROP_THREADS) shows
# how much of a run is the parallel march and how much the rest.
printf '| threads | run a (s) | speed-up a | march a (s) | run b (s) | speed-up b | march b (s) |\n'
printf '|--------:|----------:|-----------:|------------:|----------:|-----------:|------------:|\n'
for n in "${counts[@]}"; do
  a=$(best "$n" BM_SeaWithDuct)
  ma=$(best "$n" BM_SeaWithDuctMarch/0)
  b=$(best "$n" BM_HillyLand)
  mb=$(best "$n" BM_HillyLandMarch/0)
  [ -n "${a1:-}" ] || { a1=$a; b1=$b; }
  awk -v n="$n" -v a="$a" -v b="$b" -v a1="$a1" -v b1="$b1" -v ma="$ma" -v mb="$mb" \
    'BEGIN { printf "| %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f |\n", n, a, a1 / a, ma, b, b1 / b, mb }'
done
