#!/usr/bin/env bash
# --watch: a script file that changes while the game runs is refreshed
# between two frames: one console line names it and its new text runs from
# the next frame on. The game writes the file itself on frame 2 (after the
# helper's pass of that frame), so the change lands at a known frame. Without
# --watch the old text keeps running.
set -euo pipefail
source "$(dirname "$0")/../scratch_game.sh"
"$player" --headless --watch --fixed-step 20 --frames 6 "$tmp/game" | grep -v '^//Model precache' >"$tmp/out.txt"
cat >"$tmp/expected.txt" <<'END'
old
old
// Refreshed script: Scripts/say.txt
new
new
new
new
END
diff -u "$tmp/expected.txt" "$tmp/out.txt"

rm -rf "$tmp/game"
cp -r "$here/game" "$tmp/game"
"$player" --headless --fixed-step 20 --frames 6 "$tmp/game" >"$tmp/out2.txt"
test "$(grep -cx 'old' "$tmp/out2.txt")" -eq 6
! grep -q 'new\|Refreshed' "$tmp/out2.txt"
echo "shell_watch: ok"
