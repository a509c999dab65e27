#!/usr/bin/env bash
# Installs the Debian packages the player, its tests, its benchmarks and its
# fuzz harnesses (clang with libFuzzer) need.
# Skips everything already installed; uses sudo when not run as root.
# With --bench, also the tools the benchmark comparisons run (lua5.4).
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri libegl1 libegl-mesa0
  libopenal-dev libopenal1 libsndfile1-dev
  libpng-dev zlib1g-dev
  libfreetype-dev libfontconfig-dev fontconfig fonts-dejavu-core fonts-liberation2
  libgtest-dev libgmock-dev libbenchmark-dev
  pngcheck python3
  clang libclang-rt-14-dev
)
# Benchmark-only tools (bench/compare-lua.sh): not needed to build or test.
if [ "${1:-}" = "--bench" ]; then
  PACKAGES+=(lua5.4)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
