#!/usr/bin/env bash
# Script executor against Lua 5.4 on the same register loops, side by side:
#   int     repeat N / addi 1,1 / endrepeat                      (1 statement a turn)
#   float   repeat N / addf 1,f2 / multf 1,f3 / endrepeat        (2)
#   branch  repeat N / if i,1,<,2 / addi 3,1 / else / addi 4,1 / endif / endrepeat (2)
# Lua runs the reference loops with its registers in a 16-slot table. The
# two are interleaved, pinned to one core, timed in CPU seconds, and each
# figure is the median of ROUNDS runs; the ratio is executor statements/s over
# Lua statements/s.
# Also prints the executor's mixed loop, its loop of world instructions
# (time, randi, spin, put, move; with the operands kept from compiling and
# with the text scanned on every run), and the end-to-end check: the int loop run
# 1e8 times in the first pass of a game under
# "korvane-player --headless --frames 1" against the same single pass of 1e8
# turns in process. Both are timed the same way, in CPU seconds of the whole
# pass; the player's start-up is timed on a game whose script is empty and
# left out. The two must lie within 10% of each other, either way.
#
# usage: bench/compare-lua.sh [BUILD_DIR]
#   BUILD_DIR   a Release build with benchmarks (default: build-rel, made
#               when missing)
# environment: N (Lua turns, default 1e8), ROUNDS (default 5), CORE (default 0),
#   LUA_BENCH (default ../shared/reference-bench/script/bench.lua beside the
#   project), E2E (1 runs the end-to-end check, the default; 0 skips it)
# Needs lua5.4 (bash tools/install-deps.sh --bench) and python3.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build-rel}"
N="${N:-100000000}"
ROUNDS="${ROUNDS:-5}"
CORE="${CORE:-0}"
E2E="${E2E:-1}"
E2E_N=100000000  # the turns of BM_ScriptIntLoop/100000000
LUA_BENCH="${LUA_BENCH:-$ROOT/../shared/reference-bench/script/bench.lua}"

command -v lua5.4 >/dev/null || { echo "compare-lua: lua5.4 is missing (bash tools/install-deps.sh --bench)" >&2; exit 2; }
[ -f "$LUA_BENCH" ] || { echo "compare-lua: no Lua bench at $LUA_BENCH (set LUA_BENCH)" >&2; exit 2; }
if [ ! -x "$BUILD/bench/kve_bench" ] || [ ! -x "$BUILD/src/korvane-player" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVE_SANITIZE=OFF -DKVE_BUILD_BENCH=ON \
    -DKVE_BUILD_TESTS=OFF >/dev/null
  cmake --build "$BUILD" --target kve_bench korvane-player
fi
BUILD="$(cd "$BUILD" && pwd)"  # the end-to-end games run in folders of their own
BENCH="$BUILD/bench/kve_bench"
PLAYER="$BUILD/src/korvane-player"
PIN=(taskset -c "$CORE")
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# Executor statements/s of one benchmark (its "statements" counter); the
# filter names the benchmark and its first argument.
kve_rate() {
  "${PIN[@]}" "$BENCH" --benchmark_filter="^$1(/|\$)" --benchmark_min_time=1 --benchmark_format=json 2>/dev/null |
    python3 -c 'import json,sys; print(json.load(sys.stdin)["benchmarks"][0]["statements"])'
}

# CPU seconds (user and system) of one pinned run of a command: on a busy
# machine the time it waited for the core is left out, as the benchmark's
# rates leave it out.
seconds_of() {
  python3 -c '
import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)
r = resource.getrusage(resource.RUSAGE_CHILDREN)
print(r.ru_utime + r.ru_stime)' "${PIN[@]}" "$@"
}

median() { printf '%s\n' "$@" | sort -g | python3 -c 'import sys; v=[float(x) for x in sys.stdin]; print(v[len(v)//2])'; }

declare -A KVE LUA
LOOPS=(int float branch)
declare -A BENCHNAME=([int]=BM_ScriptIntLoop/1000000 [float]=BM_ScriptFloatLoop [branch]=BM_ScriptBranchLoop)
declare -A LUAVARIANT=([int]=int_table [float]=float_table [branch]=branch_table)
declare -A PERTURN=([int]=1 [float]=2 [branch]=2)

for round in $(seq 1 "$ROUNDS"); do
  start=$(seconds_of lua5.4 "$LUA_BENCH" startup "$N")
  for loop in "${LOOPS[@]}"; do
    KVE[$loop]="${KVE[$loop]:-} $(kve_rate "${BENCHNAME[$loop]}")"
    t=$(seconds_of lua5.4 "$LUA_BENCH" "${LUAVARIANT[$loop]}" "$N")
    LUA[$loop]="${LUA[$loop]:-} $(python3 -c "print($N * ${PERTURN[$loop]} / max($t - $start, 1e-9))")"
  done
  echo "round $round of $ROUNDS done" >&2
done

printf '%-8s %14s %14s %7s\n' loop "executor M/s" "lua5.4 M/s" ratio
for loop in "${LOOPS[@]}"; do
  # shellcheck disable=SC2086
  k=$(median ${KVE[$loop]})
  # shellcheck disable=SC2086
  l=$(median ${LUA[$loop]})
  python3 -c "print('%-8s %14.1f %14.1f %7.2f' % ('$loop', $k / 1e6, $l / 1e6, $k / $l))"
done

mixed=()
world=()
worldText=()
for round in $(seq 1 "$ROUNDS"); do
  mixed+=("$(kve_rate BM_ScriptMixedLoop)")
  world+=("$(kve_rate BM_ScriptWorldLoop)")
  worldText+=("$(kve_rate BM_ScriptWorldLoopOnText)")
done
python3 -c "print('mixed loop (seti, setf, if on floats, sets, append, output to no console): %.1f M statements/s' % ($(median "${mixed[@]}") / 1e6))"
python3 -c "print('world loop (time, randi, spin, put, move on the player): %.1f M statements/s, %.1f with the text scanned on every run' % ($(median "${world[@]}") / 1e6, $(median "${worldText[@]}") / 1e6))"

# End to end: the int loop in the first pass of a game, start-up excluded
# (measured on a game whose script is empty), against one pass of the same
# loop in process.
if [ "$E2E" != "0" ]; then
  mkdir -p "$WORK/loop/Data" "$WORK/empty/Data"
  printf 'seti 1,0\rrepeat %s\raddi 1,1\rendrepeat\rsets 1,i1\routput\r' "$E2E_N" >"$WORK/loop/Data/game script.txt"
  printf 'seti 1,0\rsets 1,i1\routput\r' >"$WORK/empty/Data/game script.txt"
  export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
  # The loop ran in full in the first frame: the game prints its count.
  if ! (cd "$WORK/loop" && "$PLAYER" --headless --frames 1 . 2>/dev/null) | tr '\r' '\n' | grep -qx "$E2E_N"; then
    echo "compare-lua: the end-to-end game did not count to $E2E_N" >&2
    exit 1
  fi
  e2e=()
  for round in $(seq 1 "$ROUNDS"); do
    base=$(cd "$WORK/empty" && seconds_of "$PLAYER" --headless --frames 1 .)
    t=$(cd "$WORK/loop" && seconds_of "$PLAYER" --headless --frames 1 .)
    e2e+=("$(python3 -c "print($E2E_N / max($t - $base, 1e-9))")")
  done
  inproc=()
  for round in $(seq 1 "$ROUNDS"); do inproc+=("$(kve_rate BM_ScriptIntLoop/$E2E_N)"); done
  python3 - "$(median "${e2e[@]}")" "$(median "${inproc[@]}")" <<'EOF'
import sys
e2e, inproc = float(sys.argv[1]), float(sys.argv[2])
gap = (e2e - inproc) / inproc * 100
print('end to end: %.1f M/s under korvane-player --headless --frames 1, %.1f M/s in one pass in process (%+.1f%%): %s'
      % (e2e / 1e6, inproc / 1e6, gap, 'within 10%' if abs(gap) <= 10 else 'more than 10% apart'))
EOF
fi
