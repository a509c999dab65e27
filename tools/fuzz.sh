#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz with clang (in build-fuzz) and
# runs them.
#
#   tools/fuzz.sh                    every harness, 60 seconds each
#   tools/fuzz.sh READER [SECONDS]   one harness (READER "all": every one)
#   tools/fuzz.sh --smoke            every harness over its seed inputs only,
#                                    no new inputs (the CI run)
#   tools/fuzz.sh --list             the harness names
#
# Seeds come from the repository's own game folders and test files; the
# corpus grows in build-fuzz/corpus/READER, and inputs that crash, leak
# memory without bound or hang land in build-fuzz/findings/READER.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="$root/build-fuzz"

READERS=(script native level_model obj 3ds lwo ridevuda roverude legacy replay tint info cache png sound level)

usage() { sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; }

# The seed files of one reader, one path a line.
seeds() {
  local games=(tests/e2e/*/game games tests/data)
  case "$1" in
    script) find "${games[@]}" -name '*.txt' -path '*game*' ! -name 'info.txt' -size -9k ;;
    level) find "${games[@]}" -name 'load script.txt' ;;
    native | level_model) find "${games[@]}" -name '*.wtf' ;;
    obj) find tests/data -name '*.obj' -o -name '*.mtl' ;;
    3ds) find tests/data -name '*.3ds' ;;
    lwo) find tests/data -name '*.lwo' ;;
    ridevuda) find tests/data -name '*.coa' ;;
    roverude) find "${games[@]}" -name '*.msh' ;;
    legacy) find tests/data/legacy/game/Models -type f ! -name '*.png' ! -name '*.bmp' ;;
    replay) find tests/e2e -name 'input.txt' ;;
    tint) find "${games[@]}" -name 'tint' ;;
    info) find tests/fuzz/seeds/info -type f ;;
    cache) find "${games[@]}" -name 'cache' -type f ;;
    png) find "${games[@]}" -name '*.png' -size -64k ;;
    sound) find "${games[@]}" -name '*.wav' -o -name '*.ogg' ;;
    *) echo "fuzz.sh: unknown reader '$1' (tools/fuzz.sh --list)" >&2; return 2 ;;
  esac
}

build_harnesses() {
  if ! command -v clang++ >/dev/null; then
    echo "fuzz.sh: clang++ is missing (tools/install-deps.sh installs it)" >&2
    exit 2
  fi
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVE_FUZZ=ON \
    -DKVE_SANITIZE=OFF -DKVE_BUILD_TESTS=OFF -DKVE_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
  local targets=()
  for r in "$@"; do targets+=("kve_fuzz_$r"); done
  cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
}

# Copies the seeds of a reader into a fresh folder; prints the folder.
seed_folder() {
  local dir="$build/seeds/$1"
  rm -rf "$dir"
  mkdir -p "$dir"
  local n=0
  while IFS= read -r f; do
    [ -f "$f" ] || continue
    n=$((n + 1))
    cp "$f" "$dir/$n-$(basename "$f" | tr -c 'A-Za-z0-9._\n-' '_')"
  done < <(seeds "$1")
  echo "$dir"
}

options() {
  local dict="tests/fuzz/dict/$1.dict"
  local opts=(-timeout=25 -rss_limit_mb=2560 -malloc_limit_mb=2048 -max_len=65536)
  [ -f "$dict" ] && opts+=(-dict="$dict")
  printf '%s\n' "${opts[@]}"
}

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"

case "${1:-all}" in
  -h | --help) usage; exit 0 ;;
  --list) printf '%s\n' "${READERS[@]}"; exit 0 ;;
  --smoke)
    build_harnesses "${READERS[@]}"
    status=0
    for r in "${READERS[@]}"; do
      dir="$(seed_folder "$r")"
      mapfile -t opts < <(options "$r")
      mkdir -p "$build/findings/$r"
      printf 'fuzz smoke %-12s %3d seeds ... ' "$r" "$(find "$dir" -type f | wc -l)"
      if "$build/tests/fuzz/kve_fuzz_$r" "${opts[@]}" -runs=0 -artifact_prefix="$build/findings/$r/" "$dir" \
        >"$build/smoke-$r.log" 2>&1; then
        echo ok
      else
        echo FAILED; tail -40 "$build/smoke-$r.log"; status=1
      fi
    done
    exit $status
    ;;
esac

reader="${1:-all}"
seconds="${2:-60}"
if [ "$reader" = all ]; then
  list=("${READERS[@]}")
else
  seeds "$reader" >/dev/null
  list=("$reader")
fi
build_harnesses "${list[@]}"
for r in "${list[@]}"; do
  dir="$(seed_folder "$r")"
  mkdir -p "$build/corpus/$r" "$build/findings/$r"
  mapfile -t opts < <(options "$r")
  echo "== fuzz $r for $seconds s (corpus $build/corpus/$r, findings $build/findings/$r)"
  "$build/tests/fuzz/kve_fuzz_$r" "${opts[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/findings/$r/" "$build/corpus/$r" "$dir"
done
