#!/usr/bin/env bash
# Installs what is missing, builds the player and runs the demo game: in a
# window when a display exists, headless with a screenshot otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVE_BUILD_TESTS=OFF
cmake --build build -j"$(nproc)"

demo=games/demo
if [ -x build/src/korvane-player ]; then
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && build/src/korvane-player --windowed "$demo"; then
    exit 0
  fi
  # No display (or no window could be opened there): run headless.
  out="$PWD/demo-screenshot.png"
  build/src/korvane-player --headless --fixed-step 20 --frames 150 --seed 1 \
    --screenshot "$out" "$demo"
  echo "demo: ran headless; screenshot written to $out"
else
  # Until the player exists the demo checks the bundled scripts.
  find "$demo" -name '*.txt' -print0 | sort -z | xargs -0 build/src/korvane-check
fi
