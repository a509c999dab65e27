#!/usr/bin/env bash
# Replayed input reaches the scripts' key and click tests: a press is seen by
# "key ...,n" on exactly one frame (a release and press within one frame is
# no new press), a release by "key ...,o" once; each mouse button named in
# the replay (left, right, middle) reaches its own button and no other; an
# object-less event does nothing. A malformed replay line is an error naming
# the line.
set -euo pipefail
source "$(dirname "$0")/../scratch_game.sh"

"$player" --headless --fixed-step 20 --frames 12 --seed 1 --input "$here/input.txt" "$tmp/game" \
  >"$tmp/out.txt" 2>"$tmp/err.txt"
grep -v '^//' "$tmp/out.txt" >"$tmp/events.txt"
cat >"$tmp/expected.txt" <<'END'
A pressed on frame 3
A released on frame 6
click on frame 7
right pressed on frame 8
middle pressed on frame 9
right released on frame 10
middle released on frame 11
END
diff -u "$tmp/expected.txt" "$tmp/events.txt"
test ! -s "$tmp/err.txt"

printf '1 keydown A\n2 keydown NoSuchKey\n' >"$tmp/bad.txt"
set +e
"$player" --headless --fixed-step 20 --frames 3 --input "$tmp/bad.txt" "$tmp/game" >/dev/null 2>"$tmp/err2.txt"
status=$?
set -e
test "$status" -eq 2
grep -q 'line 2' "$tmp/err2.txt"
echo "shell_input: ok"
