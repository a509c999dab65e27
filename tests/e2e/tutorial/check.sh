#!/usr/bin/env bash
# The tutorial game of the manual (games/tutorial), played headless with
# replayed arrow keys: the player picks up the three coins, wins, walks into
# the east wall and is stopped by it, backs off and quits with Escape. Checks
# the console, the chime in the mixed sound (silent until the first coin) and
# the last picture (score and win lines, the wall 2.2 units ahead, the floor).
# The game's scripts also check clean with korvane-check.
set -euo pipefail
build="$1"
player="$build/src/korvane-player"
check="$build/src/korvane-check"
here="$(cd "$(dirname "$0")" && pwd)"
game="$here/../../../games/tutorial"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

findings="$("$check" "$game/Data/"*.txt "$game/room/load script.txt" 2>&1)" || {
    echo "korvane-check failed on the tutorial game:"; echo "$findings"; exit 1; }
if [ -n "$findings" ]; then
    echo "korvane-check findings on the tutorial game:"; echo "$findings"; exit 1
fi

out="$("$player" --headless --fixed-step 20 --frames 400 --seed 1 --input "$here/input.txt" \
    --sound-out "$work/sound.wav" --screenshot "$work/shot.png" "$game" 2>"$work/stderr")" || {
    echo "player failed"; cat "$work/stderr"; exit 1; }

expected='//Loading level
Coin Room: pick up the three coins. Escape quits.
Coin!
Coin!
Coin!
You win!
Bye.'
if [ "$out" != "$expected" ]; then
    echo "unexpected console output:"; echo "$out"; exit 1
fi

# The first coin is reached about 0.4 s in (the player starts 2 units from
# it and walks from frame 5 at 4 units a second); Escape ends the game at
# frame 280, 5.6 s.
python3 - "$work/sound.wav" <<'PY'
import array, sys, wave
with wave.open(sys.argv[1], "rb") as w:
    channels = w.getnchannels()
    rate = w.getframerate()
    samples = array.array("h", w.readframes(w.getnframes()))
def peak(ms_from, ms_to):
    a, b = rate * ms_from // 1000 * channels, rate * ms_to // 1000 * channels
    return max(abs(s) for s in samples[a:b])
assert len(samples) // channels == rate * 5600 // 1000, len(samples) // channels
assert peak(0, 300) <= 4, "not silent before the first coin: %d" % peak(0, 300)
assert peak(400, 700) > 1000, "no chime after the first coin: %d" % peak(400, 700)
PY

python3 - "$work/shot.png" "$here/../world_common" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
import pngimage

img = pngimage.read(sys.argv[1])
assert (img.width, img.height) == (640, 480), (img.width, img.height)

def count(x0, y0, x1, y1, test):
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if test(img.pixel(x, y)))

yellow = lambda p: p[0] > 180 and p[1] > 180 and p[2] < 160
sky = lambda p: p[2] > p[0] + 20 and p[2] < 100
grey = lambda p: max(p) - min(p) < 12
wall = lambda p: grey(p) and 15 < p[0] < 60
floor = lambda p: grey(p) and p[0] > 150
fail = []
# "Coins: 3 of 3" and the winning line, light yellow on the sky.
if count(20, 5, 200, 30, yellow) < 150:
    fail.append("score line missing")
if count(20, 45, 320, 70, yellow) < 300:
    fail.append("win line missing")
if count(0, 90, 640, 120, sky) < 640 * 30 * 0.95:
    fail.append("sky missing above the wall")
# The player walked into the east wall, was stopped 0.2 before it, and
# backed off 2 units: the wall's foot is 2.2 units ahead, 240 / 2.2 pixels
# below the middle of the picture, with the floor below it.
if count(0, 140, 640, 340, wall) < 640 * 200 * 0.95:
    fail.append("wall not ahead")
if count(0, 355, 640, 480, floor) < 640 * 125 * 0.95:
    fail.append("floor not below the wall")
if fail:
    print("; ".join(fail))
    sys.exit(1)
PY
echo "tutorial: ok"
