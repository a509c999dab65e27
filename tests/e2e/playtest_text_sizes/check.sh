#!/usr/bin/env bash
# Text at 16 and 20 points: a character is drawn from the rectangle of its
# code in the font texture, which at these sizes reaches into the rows of
# other characters' glyphs. Only the character's own glyph may show: nothing
# is lit in the parts of its rectangle above the glyph's cell and below the
# cell's 32 rows, and the text itself shows.
set -euo pipefail
build="$1"
player="$build/src/korvane-player"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$player" --headless --size 640x480 --fixed-step 20 --frames 2 --seed 1 \
    --screenshot "$work/shot.png" "$here/game" >"$work/out" 2>"$work/err" || {
    echo "player failed"; cat "$work/err"; exit 1; }

python3 - "$work/shot.png" "$here/../world_common" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
import pngimage
shot = pngimage.read(sys.argv[1])

def lit_rows(y0, y1):
    rows = []
    for y in range(max(y0, 0), min(y1, shot.height)):
        if any(max(shot.pixel(x, y)) > 40 for x in range(shot.width)):
            rows.append(y)
    return rows

fail = False
# (size, insertion row v): the rectangle spans rows v - 2s + 1 to v + s - 1;
# the glyph cell starts at row v - s and owns 32 rows.
for s, v in ((16, 100), (20, 300)):
    above = lit_rows(v - 2 * s + 1, v - s)
    below = lit_rows(v - s + 32, v + s - 1)
    inside = lit_rows(v - s, v - s + 32)
    if above:
        print("size %d: fragments of other glyphs above the line, rows %s" % (s, above)); fail = True
    if below:
        print("size %d: fragments of other glyphs below the line, rows %s" % (s, below)); fail = True
    if len(inside) < 8:
        print("size %d: the text itself does not show (lit rows %s)" % (s, inside)); fail = True
sys.exit(1 if fail else 0)
PY
echo "playtest_text_sizes: ok"
