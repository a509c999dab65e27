#!/usr/bin/env bash
# --screenshot-key: each press of the key saves the frame as the next free
# "screenshot NNNN.png" in the game folder (a picture already there is kept)
# and the key still reaches the game. --overlay draws its figures in the
# top-left corner of the picture and nowhere else.
set -euo pipefail
source "$(dirname "$0")/../scratch_game.sh"
echo "an earlier picture" >"$tmp/game/screenshot 0001.png"

"$player" --headless --size 160x120 --fixed-step 20 --frames 8 --screenshot-key F12 --overlay \
  --input "$here/input.txt" "$tmp/game" | grep -v '^//Model precache' >"$tmp/out.txt"
cat >"$tmp/expected.txt" <<'END'
F12 pressed on frame 2
// Screenshot: screenshot 0002.png
F12 pressed on frame 5
// Screenshot: screenshot 0003.png
END
diff -u "$tmp/expected.txt" "$tmp/out.txt"
test "$(cat "$tmp/game/screenshot 0001.png")" = "an earlier picture"
test ! -e "$tmp/game/screenshot 0004.png"

PYTHONPATH="$here/../world_common" python3 - "$tmp/game/screenshot 0003.png" <<'PY'
import sys
import pngimage
img = pngimage.read(sys.argv[1])
assert (img.width, img.height) == (160, 120), (img.width, img.height)
# Away from the corner: the game's blue background.
assert img.pixel(150, 110) == (0, 0, 255), img.pixel(150, 110)
# The overlay: yellow figures on a dark box in the top-left corner.
corner = [img.pixel(x, y) for y in range(0, 60) for x in range(0, 80)]
assert any(p[0] > 200 and p[1] > 200 and p[2] < 60 for p in corner), "no overlay text"
assert img.pixel(1, 1)[2] < 128, img.pixel(1, 1)
PY

"$player" --headless --fixed-step 20 --frames 3 --screenshot-key NoSuchKey "$tmp/game" >/dev/null 2>"$tmp/err.txt" && exit 1
grep -q "unknown key 'NoSuchKey'" "$tmp/err.txt"
echo "shell_screenshot_key: ok"
