#!/usr/bin/env bash
# A level that asks for a level outside the game folder (refused, the level
# goes on) and then for a folder that does not exist (the old level is torn
# down, both failure messages appear, and the player keeps running).
set -euo pipefail
build="$1"
player="$build/src/korvane-player"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cp -r "$here/game" "$work/game"
mkdir "$work/outside"
printf 'output "escaped\\n"\n' > "$work/outside/load script.txt"
out="$("$player" --headless --size 64x48 --fixed-step 20 --frames 20 --seed 1 "$work/game" 2>"$work/stderr")" || {
    echo "player failed"; cat "$work/stderr"; exit 1; }

expected='//Loading level
first level built
//level: refused the path "../outside", which leads outside the game folder.
a level outside the game folder is refused
//Loading level
//Loading failed. Chosen folder is not a valid level folder.'
fail=0
if [ "$(grep -v '^//Model precache' <<<"$out")" != "$expected" ]; then
    echo "unexpected output:"; diff <(echo "$expected") <(grep -v '^//Model precache' <<<"$out") || true; fail=1
fi
if ! grep -q "This is not a valid level folder:" "$work/stderr" || ! grep -qx "nowhere/" "$work/stderr"; then
    echo "the dialog message naming the folder is missing"; fail=1
fi
if [ $fail -ne 0 ]; then
    echo "--- stderr ---"; cat "$work/stderr"
fi
exit $fail
