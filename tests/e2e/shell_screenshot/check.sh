#!/usr/bin/env bash
# Screenshots written by the engine's own PNG writer: the one of
# --screenshot after the last pass and the one of the "screensave"
# instruction both pass pngcheck, have the screen size and show the clear
# colour; a file that cannot be created is reported on the console.
set -euo pipefail
source "$(dirname "$0")/../scratch_game.sh"

"$player" --headless --size 160x120 --fixed-step 20 --frames 5 --seed 1 \
  --screenshot "$tmp/last.png" "$tmp/game" >"$tmp/out.txt"
grep -qx 'saved' "$tmp/out.txt"
pngcheck -q "$tmp/last.png"
pngcheck -q "$tmp/game/inside.png"

for f in "$tmp/last.png" "$tmp/game/inside.png"; do
  python3 - "$f" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "signature"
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
assert (width, height, depth, colour) == (160, 120, 8, 2), ihdr
raw = zlib.decompress(idat)
row = 1 + width * 3
assert len(raw) == row * height
for y in range(height):
    line = raw[y * row:(y + 1) * row]
    assert line[0] == 0, "filter"
    assert set(line[1:]) == {0}, "row %d is not the clear colour" % y
PY
done

# The default headless screen is 640x480.
"$player" --headless --fixed-step 20 --frames 1 --screenshot "$tmp/default.png" "$tmp/game" >/dev/null
python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(); assert struct.unpack(">II", d[16:24]) == (640, 480)' "$tmp/default.png"

# Unwritable screensave target: a console message, and the game goes on.
sed -i 's#"inside.png"#"no/such/folder/x.png"#' "$tmp/game/Data/game script.txt"
"$player" --headless --fixed-step 20 --frames 5 --seed 1 "$tmp/game" >"$tmp/out2.txt"
grep -qx '//Cannot write screenshot: "no/such/folder/x.png"' "$tmp/out2.txt"
grep -qx 'saved' "$tmp/out2.txt"
echo "shell_screenshot: ok"
