#!/usr/bin/env bash
# Installs what is missing, builds the engine under AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every unit and end-to-end test, then runs
# each fuzz harness over its seed inputs.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

export SDL_VIDEODRIVER=offscreen
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKVE_SANITIZE=ON -DKVE_BUILD_BENCH=OFF
cmake --build build-test -j"$(nproc)"
ctest --test-dir build-test --output-on-failure -j"$(nproc)"

# Every fuzz harness over its seed inputs (a smoke run, no new inputs).
if command -v clang++ >/dev/null; then
  bash tools/fuzz.sh --smoke
else
  echo "test.sh: clang++ missing, fuzz smoke run skipped"
fi
