#!/usr/bin/env bash
# Whole-run benchmark of quelm on its benchmark decks (or one deck), plus the record-writer
# throughput.
#
# Usage: bench/run_benchmark.sh [DECK]   (from anywhere)
#   DECK defaults to the four decks of bench/: meor_2layer (50 x 1 x 2, microbes on),
#   meor_xsection (100 x 1 x 10, microbes on), fivespot (15 x 15 x 3 waterflood) and
#   fivespot_meor (the same pattern with a nutrient and microbe slug).
# Environment: RUNS (timed runs, default 5), SKIP_CALLGRIND=1, SKIP_WRITER=1.
#
# Reports for each deck:
#   (a) wall time of the whole run, median of RUNS runs, each in a fresh scratch folder;
#   (b) instructions of the whole run (valgrind --tool=callgrind; repeatable);
#   (c) instructions per time step (steps from the final report's TIME STEP NUMBER) and per
#       block per step;
#   (d) share of the top functions (callgrind_annotate, exclusive), and the share of the
#       transport solve (inclusive: the band elimination, or the iterative solve of grids with
#       more than four rows times layers) and of its band elimination;
#   (e) pressure-solve (LSOR) iterations per step, mean and largest, from a run of a copy of the
#       deck whose LSOR message interval is 1 (not timed);
#   and the record writer's bytes per second for the map and summary-block formats.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -gt 0 ]; then
  decks=("$1")
else
  decks=("$root/bench/meor_2layer/BE3.DAT" "$root/bench/meor_xsection/BE3.DAT"
    "$root/bench/fivespot/BE3.DAT" "$root/bench/fivespot_meor/BE3.DAT")
fi
runs=${RUNS:-5}
for deck in "${decks[@]}"; do
  if [ ! -f "$deck" ]; then
    echo "run_benchmark.sh: deck not found: $deck" >&2
    echo "usage: bench/run_benchmark.sh [path/to/BE3.DAT]" >&2
    exit 2
  fi
done
jobs=$(nproc 2>/dev/null || echo 2)

echo "== build (default preset, RelWithDebInfo)"
(cd "$root" && cmake --preset default >/dev/null && cmake --build --preset default -j "$jobs" --target quelm >/dev/null)
quelm=$root/build/default/quelm

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quelm-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

for deck in "${decks[@]}"; do
# One run in a fresh folder holding only the deck; prints the elapsed nanoseconds.
run_once() {
  local dir=$1
  rm -rf "$dir" && mkdir -p "$dir" && cp "$deck" "$dir/BE3.DAT"
  local t0 t1
  t0=$(date +%s%N)
  (cd "$dir" && "$quelm" >stdout.txt 2>stderr.txt) || {
    echo "run_benchmark.sh: quelm failed in $dir:" >&2
    cat "$dir/stderr.txt" >&2
    exit 1
  }
  t1=$(date +%s%N)
  echo $((t1 - t0))
}

deck=$(cd "$(dirname "$deck")" && pwd)/$(basename "$deck")
echo "== deck: $deck"
# Blocks from the grid record, the fourth line of the deck.
blocks=$(awk 'NR == 4 {print $1 * $2 * $3; exit}' "$deck")
echo "    blocks: $blocks"
times=()
for r in $(seq 1 "$runs"); do times+=("$(run_once "$scratch/run$r")"); done
median_ns=$(printf '%s\n' "${times[@]}" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}')
all_ms=$(printf '%s\n' "${times[@]}" | awk '{printf "%s%.1f", (NR>1?" ":""), $1/1e6}')
report=$(ls "$scratch/run1"/*.OUT 2>/dev/null | head -1 || true)
# LSOR iterations: a copy whose first listing record asks for the message on every step.
lsor=$scratch/lsor
rm -rf "$lsor" && mkdir -p "$lsor"
awk 'listing == 1 {$1 = "       1"; listing = 0} /^LISTING/ {listing = 1} {print}' "$deck" >"$lsor/BE3.DAT"
(cd "$lsor" && "$quelm" >stdout.txt 2>stderr.txt) || true
lsor_report=$(ls "$lsor"/*.OUT 2>/dev/null | head -1 || true)
steps=$(grep -o 'TIME STEP NUMBER *= *[0-9]*' "$report" 2>/dev/null | tail -1 | awk '{print $NF}')
steps=${steps:-0}
printf '(a) wall time, median of %d runs: %.1f ms   (runs: %s ms)\n' "$runs" \
  "$(awk -v n="$median_ns" 'BEGIN {print n/1e6}')" "$all_ms"
echo "    time steps: $steps"
grep -ho 'REACHED AFTER *[0-9]* ITERATIONS\|NOT REACHED IN *[0-9]* ITERATIONS' "$lsor_report" 2>/dev/null |
  awk '{n++; s += $(NF-1); if ($(NF-1) > m) m = $(NF-1)}
       END {if (n) printf "(e) LSOR iterations per step: %.1f mean, %d largest (%d solves)\n", s / n, m, n}'


if [ "${SKIP_CALLGRIND:-0}" != 1 ]; then
  if command -v valgrind >/dev/null && command -v callgrind_annotate >/dev/null; then
    dir=$scratch/callgrind
    mkdir -p "$dir" && cp "$deck" "$dir/BE3.DAT"
    (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file="$scratch/callgrind.out" \
      "$quelm" >stdout.txt 2>valgrind.txt)
    callgrind_annotate "$scratch/callgrind.out" >"$scratch/annotate.txt" 2>/dev/null
    total=$(awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1; exit}' "$scratch/annotate.txt")
    echo "(b) instructions (callgrind): $total"
    if [ "$steps" -gt 0 ]; then
      echo "(c) instructions per time step: $((total / steps)), per block per step: $((total / steps / blocks))"
    fi
    echo "(d) top functions (exclusive share):"
    awk '/file:function/ {on=1; next} on && /^-+$/ {next} on && NF == 0 {if (n) exit; next}
         on {print "    " $0; if (++n == 15) exit}' "$scratch/annotate.txt" |
      sed -E 's# \[[^]]*\]$##; s#'"$root"'/##'
    callgrind_annotate --inclusive=yes "$scratch/callgrind.out" >"$scratch/inclusive.txt" 2>/dev/null
    solve=$(awk '/solve_transport_system\(/ {gsub(",", "", $1); print $1; exit}' "$scratch/inclusive.txt")
    band=$(awk '/solve_banded_system\(/ {gsub(",", "", $1); print $1; exit}' "$scratch/inclusive.txt")
    awk -v s="${solve:-0}" -v b="${band:-0}" -v t="$total" 'BEGIN {
      printf "    transport solve (inclusive): %.1f %%, of which the band elimination %.1f %%\n",
        100 * s / t, 100 * b / t}'
  else
    echo "(b)-(d) skipped: valgrind and callgrind_annotate are not installed"
  fi
fi

done

if [ "${SKIP_WRITER:-0}" != 1 ]; then
  echo "== record writer (bench/recordio_bench, Release)"
  wb=$root/build/bench-release
  cmake -S "$root/bench" -B "$wb" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$wb" -j "$jobs" >/dev/null
  "$wb/recordio_bench" --benchmark_format=csv 2>/dev/null |
    awk -F, '$1 ~ /^"?BM_/ {gsub("\"", "", $1); printf "    %-20s %8.1f MB/s\n", $1, $6 / 1e6}'
fi
