#!/usr/bin/env bash
# Starting in a window never waits for a click: without a sound device the
# game runs silently with one console line and nothing on standard error;
# with no display and standard input no terminal, a fatal failure's dialog
# text goes to standard error and the player ends. A fixed-step clock in a
# window runs in real time unless --fast is given.
set -euo pipefail
source "$(dirname "$0")/../scratch_game.sh"
unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=offscreen

# No sound device (no OpenAL driver can open one): one line, no dialog.
ALSOFT_DRIVERS=no-such-driver timeout 60 "$player" --windowed --size 320x240 --fixed-step 20 --frames 5 \
  "$tmp/game" </dev/null >"$tmp/out.txt" 2>"$tmp/err.txt"
test "$(grep -c 'without sound' "$tmp/out.txt")" -eq 1
grep -qx 'started' "$tmp/out.txt"
test ! -s "$tmp/err.txt"

# A game that cannot start: its dialog text on standard error, status 1.
mkdir -p "$tmp/empty"
set +e
timeout 60 "$player" --windowed --size 320x240 --frames 5 "$tmp/empty" </dev/null >/dev/null 2>"$tmp/err2.txt"
status=$?
set -e
test "$status" -eq 1
grep -qx 'Failed to initialize the game.' "$tmp/err2.txt"

# 25 passes of 40 ms take a second of real time in a window.
ms() { date +%s%3N; }
start=$(ms)
timeout 60 "$player" --windowed --size 320x240 --fixed-step 40 --frames 25 "$tmp/game" </dev/null >/dev/null 2>&1
took=$(( $(ms) - start ))
test "$took" -ge 950 || { echo "paced run took $took ms"; exit 1; }
timeout 60 "$player" --windowed --fast --size 320x240 --fixed-step 40 --frames 25 "$tmp/game" </dev/null >/dev/null 2>&1
echo "desktop_start: ok"
