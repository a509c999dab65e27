#!/usr/bin/env bash
# A box walked with "go" under replayed keys: it settles on the floor, walks
# into a wall and stops one radius in front of it, turns, walks along the
# wall, climbs a ramp keeping one radius off its slope, and rests there.
# A point straight ahead of the camera projects to the middle of the window.
set -euo pipefail
player="$1/src/korvane-player"
here="$(cd "$(dirname "$0")" && pwd)"
if [ ! -x "$player" ]; then
    echo "player not built: $player"; exit 1
fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
cp -r "$here/game" "$tmp/game"

"$player" --headless --fixed-step 20 --frames 60 --seed 1 --input "$here/input.txt" "$tmp/game" \
  >"$tmp/out.txt" 2>"$tmp/err.txt" || { echo "player failed"; cat "$tmp/err.txt"; exit 1; }
grep '^frame ' "$tmp/out.txt" >"$tmp/frames.txt" || { echo "no positions printed"; cat "$tmp/out.txt"; exit 1; }

# The ramp rises from y 0.01 at x 2 to y 2 at x 6; the box's sphere (radius
# 0.5, centre 0.5 above its origin) rests 0.5 / cos(slope) above it.
awk '
function fail(msg) { print "frame " $2 ": " msg " (" $3 ", " $4 ", " $5 ")"; bad = 1 }
function near(a, b, tol) { return (a - b <= tol && b - a <= tol) }
{
    f = $2; x = $3; y = $4; z = $5; n++
    if (y < -0.0001) fail("sank below the floor")
    if (z > 4.5) fail("went into the wall")
    if (f == 2 && !near(y, 0, 0.001)) fail("did not settle on the floor")
    if (f == 20 && !near(z, 4.25, 0.001)) fail("did not walk 0.25 a frame")
    if (f >= 21 && f <= 33 && !(near(z, 4.5, 0.001) && near(x, 0, 0.0001))) fail("did not stop at the wall")
    if (f == 40 && !(near(x, 1.75, 0.001) && near(y, 0, 0.001) && near(z, 4.5, 0.001))) fail("did not slide along the wall")
    if (x >= 2.5) {
        slope = 1.99 / 4; expect = 0.01 + (x - 2) * slope + 0.5 * sqrt(1 + slope * slope) - 0.5
        if (!near(y, expect, 0.01)) fail("not on the ramp, expected y " expect)
        onRamp++
    }
    if (f == 52) { rx = x; ry = y; rz = z }
    if (f > 52 && !(x == rx && y == ry && z == rz)) fail("did not rest on the ramp")
}
END {
    if (n < 60) { print "only " n " frames printed"; bad = 1 }
    if (onRamp < 5) { print "never climbed the ramp"; bad = 1 }
    if (!(rx > 3.5 && ry > 0.9)) { print "ended at " rx ", " ry ", not up the ramp"; bad = 1 }
    exit bad
}' "$tmp/frames.txt" || { echo "--- positions ---"; cat "$tmp/frames.txt"; exit 1; }
# The camera's eye is 1.0 above the player at (0, 3, -8), looking along -z;
# from the third frame on the drawn frame's matrices are in place.
grep '^screen ' "$tmp/out.txt" | tail -n +3 | sort -u >"$tmp/screen.txt"
if [ "$(cat "$tmp/screen.txt")" != "screen 320 240" ]; then
    echo "projection of the point ahead:"; cat "$tmp/screen.txt"; exit 1
fi
echo "collision_walk: ok"
