#!/usr/bin/env bash
# The game clock under a fixed step: the first pass runs before frame 1, the
# second frame after entering play mode has an elapsed time of 0, `quit`
# ends the run after its frame; and the exit statuses of the player.
set -euo pipefail
source "$(dirname "$0")/../scratch_game.sh"

"$player" --headless --fixed-step 20 --frames 50 --seed 1 "$tmp/game" >"$tmp/out.txt" 2>"$tmp/err.txt"
grep -v '^//' "$tmp/out.txt" >"$tmp/frames.txt"
cat >"$tmp/expected.txt" <<'END'
frame 0 time 0.000000 passed 0.000000
frame 1 time 0.020000 passed 0.020000
frame 2 time 0.040000 passed 0.000000
frame 3 time 0.060000 passed 0.020000
frame 4 time 0.080000 passed 0.020000
frame 5 time 0.100000 passed 0.020000
frame 6 time 0.120000 passed 0.020000
END
diff -u "$tmp/expected.txt" "$tmp/frames.txt"
grep -qx '//Model precache file was not found!' "$tmp/out.txt"
test ! -s "$tmp/err.txt"

# --frames stops the loop after N passes.
"$player" --headless --fixed-step 20 --frames 3 --seed 1 "$tmp/game" | grep -c '^frame' | grep -qx 4

# A game folder without a game script: the message and status 1.
mkdir -p "$tmp/empty"
set +e
"$player" --headless --fixed-step 20 --frames 3 --screenshot "$tmp/none.png" "$tmp/empty" \
  >"$tmp/out2.txt" 2>"$tmp/err2.txt"
status=$?
set -e
test "$status" -eq 1
grep -qx 'Failed to initialize the game.' "$tmp/err2.txt"
test ! -e "$tmp/none.png"  # no empty picture left behind

# A bad option or a missing game folder: one line on standard error, status 2.
for args in "--frames x $tmp/game" "--no-such-option" "$tmp/missing-folder"; do
  set +e
  # shellcheck disable=SC2086
  "$player" --headless $args >"$tmp/out3.txt" 2>"$tmp/err3.txt"
  status=$?
  set -e
  test "$status" -eq 2
  test "$(wc -l <"$tmp/err3.txt")" -eq 1
done
echo "shell_clock: ok"
