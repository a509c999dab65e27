#!/usr/bin/env bash
# Objects by name and ID, clones with their scripts and size, an object that
# removes itself from its own script, a script refreshed with new event
# masks, a game script that deletes itself, "save" and "boom". The output,
# the four saved level files (byte for byte) and the picture after "boom"
# (background only) are checked.
set -euo pipefail
build="$1"
player="$build/src/korvane-player"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cp -r "$here/game" "$work/game"
"$player" --headless --size 64x48 --fixed-step 20 --frames 40 --seed 1 \
    --screenshot "$work/shot.png" "$work/game" >"$work/out" 2>"$work/stderr" || {
    echo "player failed"; cat "$work/stderr"; exit 1; }

fail=0
if ! diff -u "$here/expected/output.txt" "$work/out"; then
    echo "the output differs from expected/output.txt"; fail=1
fi
for f in person starting "level models" tint; do
    if ! cmp -s "$here/expected/$f" "$work/game/yard/$f"; then
        echo "saved file \"$f\" differs from expected/$f:"
        od -c "$work/game/yard/$f" | head -20; fail=1
    fi
done
# Saving leaves nothing but the four files behind.
expected_files="$(cd "$here/game/yard" && ls; printf '%s\n' person starting "level models")"
if [ "$(sort <<<"$expected_files" | uniq)" != "$(cd "$work/game/yard" && ls | sort)" ]; then
    echo "unexpected files in the level folder:"; ls -la "$work/game/yard"; fail=1
fi
python3 - "$work/shot.png" "$here/../world_common" <<'PY' || fail=1
import sys
sys.path.insert(0, sys.argv[2])
import pngimage
shot = pngimage.read(sys.argv[1])
others = {shot.pixel(x, y) for y in range(shot.height) for x in range(shot.width)}
others = {p for p in others if max(abs(a - b) for a, b in zip(p, (51, 102, 153))) > 2}
if others:
    print("after boom the picture still shows something besides the background:", sorted(others)[:5])
    sys.exit(1)
PY
if [ $fail -ne 0 ]; then
    echo "--- stderr ---"; cat "$work/stderr"
fi
exit $fail
