#!/usr/bin/env bash
# OBJ import of 1,000,000 triangles side by side with reference loaders.
# Runs `korvane-info grid.obj` (Release build), tinyobjloader and Irrlicht
# 1.8 on the grid of the reference generator, interleaved, each pinned to one
# core, ROUNDS times (default 5); prints the median wall time and peak memory
# (from /usr/bin/time -v) of each and the player's ratios to the references.
# Then runs the import and level-build benchmarks of kve_bench.
#
# usage: bench/compare-import.sh [REFERENCE_BENCH_DIR]
#   REFERENCE_BENCH_DIR  the reference benchmark folder (default
#                        ../shared/reference-bench beside the project)
# Environment: BUILD (Release build folder, default build-rel), ROUNDS,
# CORE (default 0). Needs g++, python3, taskset, /usr/bin/time,
# libtinyobjloader-dev and libirrlicht-dev.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
REF=${1:-$ROOT/../shared/reference-bench}
BUILD=${BUILD:-build-rel}
case $BUILD in /*) ;; *) BUILD=$ROOT/$BUILD ;; esac
ROUNDS=${ROUNDS:-5}
CORE=${CORE:-0}

[ -f "$REF/obj/gen_grid_obj.py" ] || { echo "no reference OBJ generator under $REF/obj" >&2; exit 2; }

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVE_SANITIZE=OFF -DKVE_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" --target korvane-info kve_bench >/dev/null

WORK=$(mktemp -d /tmp/kve-compare-import.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
# The reference programs are built and run from a scratch copy.
cp -r "$REF/obj" "$WORK/ref"
python3 "$WORK/ref/gen_grid_obj.py" "$WORK/grid" >/dev/null
g++ -O2 -std=c++17 "$WORK/ref/load_tinyobj.cpp" -o "$WORK/load_tinyobj" -ltinyobjloader
g++ -O2 -std=c++17 "$WORK/ref/load_irrlicht.cpp" -o "$WORK/load_irrlicht" -lIrrlicht

GRID=$WORK/grid/grid.obj
declare -A CMD=(
  [korvane]="$BUILD/src/korvane-info $GRID"
  [tinyobj]="$WORK/load_tinyobj $GRID $WORK/grid/"
  [irrlicht]="$WORK/load_irrlicht $GRID"
)
TOOLS=(korvane tinyobj irrlicht)

# One run: prints "seconds kibibytes".
measure() {
  local out=$WORK/time.txt
  (cd "$WORK/grid" && taskset -c "$CORE" /usr/bin/time -v $1 >/dev/null 2>"$out") || {
    echo "failed: $1" >&2; cat "$out" >&2; exit 1; }
  awk -F': ' '
    /Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i] }
    /Maximum resident set size/ { m = $2 }
    END { printf "%.3f %d\n", s, m }' "$out"
}

for ((r = 1; r <= ROUNDS; r++)); do
  for t in "${TOOLS[@]}"; do
    read -r s m < <(measure "${CMD[$t]}")
    echo "$t $s $m" >>"$WORK/runs.txt"
    echo "round $r: $t ${s} s, $((m / 1024)) MiB" >&2
  done
done

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
declare -A WALL MEM
for t in "${TOOLS[@]}"; do
  WALL[$t]=$(awk -v t="$t" '$1 == t { print $2 }' "$WORK/runs.txt" | median)
  MEM[$t]=$(awk -v t="$t" '$1 == t { print $3 / 1024 }' "$WORK/runs.txt" | median)
done

echo
echo "OBJ import, 1,000,000 triangles, medians of $ROUNDS (pinned to core $CORE)"
printf '%-10s %10s %12s\n' tool "wall s" "peak MiB"
for t in "${TOOLS[@]}"; do printf '%-10s %10.3f %12.1f\n' "$t" "${WALL[$t]}" "${MEM[$t]}"; done
for t in tinyobj irrlicht; do
  awk -v a="${WALL[korvane]}" -v b="${WALL[$t]}" -v c="${MEM[korvane]}" -v d="${MEM[$t]}" -v t="$t" \
    'BEGIN { printf "korvane / %-9s wall %.2fx, peak memory %.2fx\n", t, a / b, c / d }'
done

echo
echo "Level build of the same grid (kve_bench, pinned to core $CORE)"
KVE_GRID_OBJ=$GRID taskset -c "$CORE" "$BUILD/bench/kve_bench" \
  --benchmark_filter='BM_(ImportObjGrid|LevelBuildGrid|BoxTreeBuildGrid)' 2>/dev/null | grep -E '^(BM_|-|Benchmark)'
