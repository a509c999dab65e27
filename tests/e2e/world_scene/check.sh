#!/usr/bin/env bash
# A level built by its load script: a textured Roverude floor, a red cube and a
# textured box, a second light, fog, a tint file, and a display cube that lies
# far behind the box in camera space and must still be drawn over it. The
# screenshot is compared with a golden image (small per-pixel tolerance; a
# diff image is written on failure) and probed where a wrong camera, culling,
# texture, tint, fog or display order would show.
set -euo pipefail
build="$1"
player="$build/src/korvane-player"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cp -r "$here/game" "$work/game"
out="$("$player" --headless --size 160x120 --fixed-step 20 --frames 3 --seed 1 \
    --screenshot "$work/shot.png" "$work/game" 2>"$work/stderr")" || {
    echo "player failed"; cat "$work/stderr"; exit 1; }

fail=0
if [ "$(grep -c '^//Loading level$' <<<"$out")" != 1 ]; then
    echo "expected one level load in the output"; fail=1
fi
diff_png="$build/world_scene_diff.png"
python3 - "$work/shot.png" "$here/golden.png" "$diff_png" "$here/../world_common" <<'PY' || fail=1
import sys
sys.path.insert(0, sys.argv[4])
import pngimage

shot = pngimage.read(sys.argv[1])
golden = pngimage.read(sys.argv[2])
ok = True

def check(what, cond):
    global ok
    if not cond:
        print("probe failed:", what)
        ok = False

def near(p, q, tol):
    return max(abs(a - b) for a, b in zip(p, q)) <= tol

px = shot.pixel
check("background is the backcol colour", near(px(80, 10), (26, 26, 76), 4))
check("eye one unit above the player: sky just above the horizon", near(px(80, 62), (26, 26, 76), 4))
def spread(p):
    return max(p) - min(p)

# The floor carries the checked texture of its triangles: yellow and blue
# squares near the camera, fogged towards grey near the horizon.
floor_far = [px(x, 66) for x in list(range(20, 46)) + list(range(115, 141))]
floor_near = [px(x, 115) for x in list(range(20, 46)) + list(range(115, 141))]
check("floor just below the horizon", all(not near(p, (26, 26, 76), 20) for p in floor_far))
yellow_floor, blue_floor = px(100, 115), px(40, 115)
check("floor shows yellow squares", yellow_floor[0] > 150 and yellow_floor[2] < 110)
check("floor shows blue squares", blue_floor[2] > 130 and blue_floor[0] < 110)
red = px(60, 66)
check("red cube left of the centre is drawn", red[0] > 200 and red[1] < 90 and red[2] < 90)
yellow, blue = px(97, 62), px(105, 60)
check("textured box shows its yellow squares", yellow[0] > 180 and yellow[1] > 180 and yellow[2] < 120)
check("textured box shows its blue squares", blue[2] > 150 and blue[0] < 130)
hud = px(100, 68)
check("display cube drawn over the nearer box", hud[1] > hud[0] + 60 and hud[1] > hud[2] + 60)
check("tint 1, 0.85, 0.85 on the floor", yellow_floor[0] - yellow_floor[1] >= 15)
check("far floor fogged towards grey",
      max(spread(p) for p in floor_far) <= 90 and max(spread(p) for p in floor_near) >= 100)

bad = pngimage.compare(shot, golden, 12, sys.argv[3])
limit = shot.width * shot.height // 200
if bad > limit:
    print(f"{bad} pixels differ from the golden image (limit {limit}); diff: {sys.argv[3]}")
    ok = False
sys.exit(0 if ok else 1)
PY
if [ $fail -ne 0 ]; then
    echo "--- output ---"; printf '%s\n' "$out"; echo "--- stderr ---"; cat "$work/stderr"
fi
exit $fail
