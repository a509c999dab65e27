#!/usr/bin/env bash
# A game writes a file, reads it back whole and by comma-separated fields and
# prints what it read; its attempts to write and read outside its folder are
# refused and leave nothing behind.
set -euo pipefail
build="$1"
player="$build/src/korvane-player"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The game folder and, beside it, a file that the game must not read.
root="$work/root"
mkdir -p "$root"
cp -r "$here/game" "$root/game"
echo "secret" > "$root/secret.txt"

out="$("$player" --headless --size 320x240 --fixed-step 20 --frames 3 --seed 1 \
    --screenshot "$work/shot.png" "$root/game" 2>"$work/stderr")" || {
    echo "player failed"; cat "$work/stderr"; exit 1; }

fail=0
expect() {
    if ! grep -qF -- "$1" <<<"$out"; then
        echo "missing in output: $1"; fail=1
    fi
}
expect "whole:"
expect "Ada,36,London"
expect "Bob,42,Paris"
expect "name=Ada age=36 city=London"
expect "name=Bob age=42 city=Paris"
expect "after escape: kept"
expect '//open: refused the path "../escape.txt"'
expect '//readtext: refused the path "../secret.txt"'
if grep -q "secret" <<<"$(grep -v 'refused the path' <<<"$out")"; then
    echo "the secret outside the game folder was read"; fail=1
fi
if [ -e "$root/escape.txt" ]; then
    echo "a file was written outside the game folder"; fail=1
fi
if [ "$(printf 'Ada,36,London\r\nBob,42,Paris\r\n')" != "$(cat "$root/game/scores.txt")" ]; then
    echo "scores.txt holds the wrong text"; od -c "$root/game/scores.txt" | head; fail=1
fi
if [ "$(ls "$root")" != "$(printf 'game\nsecret.txt')" ]; then
    echo "unexpected files beside the game folder:"; ls -la "$root"; fail=1
fi
# The text box "Score table read" (Arial 12 in orange, insertion point 20,40,
# right border 300): orange glyph pixels inside the box, nothing outside.
python3 - "$work/shot.png" <<'PY' || fail=1
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
pos, idat, ihdr = 8, b"", None
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b"IHDR":
        ihdr = struct.unpack(">IIBBBBB", body)
    elif kind == b"IDAT":
        idat += body
    pos += 12 + length
width, height, depth, colour = ihdr[:4]
assert (depth, colour) == (8, 2), ihdr
raw = zlib.decompress(idat)
row = 1 + width * 3
lit = full = 0
for y in range(height):
    line = raw[y * row:(y + 1) * row]
    assert line[0] == 0, "filter"
    for x in range(width):
        r, g, b = line[1 + 3 * x:4 + 3 * x]
        if max(r, g, b) <= 8:
            continue
        lit += 1
        if not (20 <= x < 300 and 40 - 23 <= y <= 40 + 11):
            sys.exit("text pixel outside the box at %d,%d" % (x, y))
        if abs(g - r / 2) > 4 or b > 4:
            sys.exit("pixel %d,%d is (%d,%d,%d), not a shade of the text colour" % (x, y, r, g, b))
        if r >= 250:
            full += 1
if lit < 50 or full < 10:
    sys.exit("the text box shows too little: %d lit, %d full" % (lit, full))
PY

if [ $fail -ne 0 ]; then
    echo "--- output ---"; printf '%s\n' "$out"; echo "--- stderr ---"; cat "$work/stderr"
fi
exit $fail
