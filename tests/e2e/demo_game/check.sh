#!/usr/bin/env bash
# The shipped demo game, played headless with replayed arrow keys: it greets,
# prints the clock, walks and turns the camera, quits on Escape, and its
# picture shows the checked floor, the text line and the heads-up block.
set -euo pipefail
build="$1"
player="$build/src/korvane-player"
here="$(cd "$(dirname "$0")" && pwd)"
demo="$here/../../../games/demo"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat >"$work/input.txt" <<'IN'
5 keydown Up
40 keyup Up
41 keydown Left
70 keyup Left
80 keydown Escape
IN

out="$("$player" --headless --fixed-step 20 --frames 200 --seed 1 --input "$work/input.txt" \
    --screenshot "$work/shot.png" "$demo" 2>"$work/stderr")" || {
    echo "player failed"; cat "$work/stderr"; exit 1; }

expected='//Loading level
Korvane demo: arrow keys walk and turn, Escape quits.
clock: 0.040000 s
clock: 1.060000 s
Bye.'
if [ "$out" != "$expected" ]; then
    echo "unexpected console output:"; echo "$out"; exit 1
fi

python3 - "$work/shot.png" "$here/../world_common" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
import pngimage

img = pngimage.read(sys.argv[1])
assert (img.width, img.height) == (640, 480), (img.width, img.height)

def count(x0, y0, x1, y1, test):
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if test(img.pixel(x, y)))

yellow = lambda p: p[0] > 150 and p[1] > 140 and p[2] < 120
blue = lambda p: p[2] > 120 and p[0] < 110
green = lambda p: p[1] > 150 and p[0] < 120 and p[2] < 140
sky = img.pixel(320, 150)
fail = []
if not (sky[2] > sky[0] and sky[0] < 60):
    fail.append(f"sky colour {sky}")
# The floor fills the lower part of the picture with both checker colours.
if count(0, 400, 640, 480, yellow) < 2000 or count(0, 400, 640, 480, blue) < 2000:
    fail.append("checked floor missing")
# The text line in the top-left corner, light yellow on the dark sky.
if count(20, 10, 440, 45, lambda p: p[0] > 180 and p[1] > 180) < 200:
    fail.append("text line missing")
# The heads-up block stays in the lower-right corner whatever the camera does.
if count(520, 380, 640, 460, green) < 300:
    fail.append("heads-up block missing")
if fail:
    print("; ".join(fail))
    sys.exit(1)
PY
