#!/usr/bin/env bash
# Collision queries side by side with the reference engines: the player's
# level-query benchmark (kve_bench, kve_sweep / kve_seg_down / kve_seg_rand)
# and the reference programs of reference-bench/collision (Irrlicht octree
# collide-and-slide and segment picks, Embree rtcIntersect1) on the same
# generated levels, moves and segments. Runs are interleaved (reference,
# player, reference, ...), every process pinned to one core; the tables give
# the median of the runs and the player's ratio to each reference.
#
# Environment (defaults in brackets):
#   CPU [0]             core to pin every run to
#   REPS [5]            interleaved runs per level; medians over them
#   MIN_TIME [0.5]      seconds per benchmark (--benchmark_min_time)
#   LEVELS ["L1k L10k L100k L1M"]
#   BUILD [build-rel]   the player's Release build directory (with benchmarks)
#   KVE_BENCH           a kve_bench program to run instead of building BUILD's
#   REFERENCE [<project>/../shared/reference-bench]
#   SCRATCH [/tmp/kve-collision-compare]   copy of the reference programs,
#                       their build, the generated levels and the raw results
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
CPU=${CPU:-0}
REPS=${REPS:-5}
MIN_TIME=${MIN_TIME:-0.5}
LEVELS=${LEVELS:-"L1k L10k L100k L1M"}
BUILD=${BUILD:-$ROOT/build-rel}
REFERENCE=${REFERENCE:-$ROOT/../shared/reference-bench}
SCRATCH=${SCRATCH:-/tmp/kve-collision-compare}

if [ ! -d "$REFERENCE/collision" ]; then
    echo "reference programs not found in $REFERENCE/collision (set REFERENCE)" >&2
    exit 1
fi
mkdir -p "$SCRATCH"
if [ ! -d "$SCRATCH/collision" ]; then
    cp -r "$REFERENCE/collision" "$SCRATCH/collision"
fi
REF="$SCRATCH/collision"
cmake -S "$REF" -B "$REF/build" >/dev/null
cmake --build "$REF/build" -j2 --target levelgen anchor_bench >/dev/null
if [ ! -f "$REF/data/L1M.segrand" ]; then
    mkdir -p "$REF/data"
    "$REF/build/levelgen" "$REF/data" >"$SCRATCH/levelgen.txt"
fi

if [ -z "${KVE_BENCH:-}" ]; then
    if [ ! -f "$BUILD/CMakeCache.txt" ]; then
        cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVE_SANITIZE=OFF \
            -DKVE_BUILD_BENCH=ON -DKVE_BUILD_TESTS=OFF >/dev/null
    fi
    cmake --build "$BUILD" -j2 --target kve_bench >/dev/null
    KVE_BENCH="$BUILD/bench/kve_bench"
fi

RESULTS="$SCRATCH/results"
rm -rf "$RESULTS"
mkdir -p "$RESULTS"
REF_FILTER='irr_sweep_octree|irr_seg_down_octree|irr_seg_rand_octree|embree_seg_down|embree_seg_rand'
for L in $LEVELS; do
    for rep in $(seq "$REPS"); do
        taskset -c "$CPU" "$REF/build/anchor_bench" --data="$REF/data" --level="$L" \
            --benchmark_filter="$REF_FILTER" --benchmark_min_time="$MIN_TIME" \
            --benchmark_out="$RESULTS/ref.$L.$rep.json" --benchmark_out_format=json >/dev/null
        KVE_COLLISION_LEVELS="$REF/data" taskset -c "$CPU" "$KVE_BENCH" \
            --benchmark_filter="^kve_(sweep|seg_down|seg_rand)/$L\$" --benchmark_min_time="$MIN_TIME" \
            --benchmark_out="$RESULTS/kve.$L.$rep.json" --benchmark_out_format=json >/dev/null
        echo "$L run $rep done" >&2
    done
done

python3 - "$RESULTS" $LEVELS <<'EOF'
import glob, json, os, statistics, sys

results, levels = sys.argv[1], sys.argv[2:]

def rates(pattern):
    """name (without the level suffix) -> list of items per second."""
    out = {}
    for path in sorted(glob.glob(pattern)):
        with open(path) as f:
            doc = json.load(f)
        for b in doc["benchmarks"]:
            if b.get("run_type") == "aggregate" or "items_per_second" not in b:
                continue
            name = b["name"].split("/")[0]
            out.setdefault(name, []).append(b["items_per_second"])
            for counter in ("build_s", "build_cpu_s", "box_build_s", "pts_build_s"):
                if counter in b:
                    out.setdefault("kve_" + counter, []).append(b[counter])
    return {k: statistics.median(v) for k, v in out.items()}

def fmt(x):
    for div, suffix in ((1e6, "M"), (1e3, "k")):
        if x >= div:
            return f"{x / div:.3g}{suffix}"
    return f"{x:.3g}"

print("queries per second, medians; ratio = player / reference\n")
print("| level | player sweeps | Irrlicht sweeps | ratio | player seg down | Embree seg down | ratio "
      "| player seg rand | Embree seg rand | ratio | Irrlicht seg down / rand | player build+first query "
      "(thread CPU) | first box search / sphere search |")
print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
for L in levels:
    ref = rates(os.path.join(results, f"ref.{L}.*.json"))
    kve = rates(os.path.join(results, f"kve.{L}.*.json"))
    def r(a, b):
        return f"{a / b:.3g}×" if a and b else "-"
    ks, ir = kve.get("kve_sweep", 0), ref.get("irr_sweep_octree", 0)
    kd, ed = kve.get("kve_seg_down", 0), ref.get("embree_seg_down", 0)
    kr, er = kve.get("kve_seg_rand", 0), ref.get("embree_seg_rand", 0)
    idn, irn = ref.get("irr_seg_down_octree", 0), ref.get("irr_seg_rand_octree", 0)
    def secs(key):
        v = kve.get(key)
        return f"{v:.3g} s" if v is not None else "-"
    build = f"{secs('kve_build_s')} ({secs('kve_build_cpu_s')})"
    later = f"{secs('kve_box_build_s')} / {secs('kve_pts_build_s')}"
    print(f"| {L} | {fmt(ks)} | {fmt(ir)} | {r(ks, ir)} | {fmt(kd)} | {fmt(ed)} | {r(kd, ed)} "
          f"| {fmt(kr)} | {fmt(er)} | {r(kr, er)} | {fmt(idn)} / {fmt(irn)} | {build} | {later} |")
EOF
