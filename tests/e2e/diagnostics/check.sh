#!/usr/bin/env bash
# A game with an author's mistakes (a misspelt word, an object script
# attached without an event mask, missing and unreadable model, sound,
# texture, script and level files): each gets one FILE:LINE line on standard
# error (those of the script text as it is loaded, then those of the lines
# as they run), while the console stays what it was. (Operand notes are left
# out here: the project's game folders are kept free of them.) With --quiet the lines are gone
# and the console is the same.
set -uo pipefail
build="$1"
player="$build/src/korvane-player"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0

run() {  # name, extra options...
    local name="$1"
    shift
    "$player" --headless --fixed-step 20 --frames 5 --seed 1 "$@" "$here/game" >"$work/$name.out" 2>"$work/$name.err" || {
        echo "FAIL $name: player failed"; cat "$work/$name.err"; fail=1; }
    # The diagnostics: lines that begin with a file of the game and a line.
    grep -E '^[^ :][^:]*:[0-9]+: ' "$work/$name.err" >"$work/$name.diag" || true
}

run plain
if ! diff -u "$here/expected_stderr" "$work/plain.diag"; then
    echo "FAIL: the diagnostics differ from expected_stderr"; fail=1
fi
# The console messages of the same mistakes are those the player always gave.
for line in 'start' '//Could not find model!' '//Error loading sound: "Sounds/missing.wav"' \
    '// Not a readable picture: Textures/broken.png' '//Error loading script: "Data/nothere.txt"' \
    '//Loading failed. Chosen folder is not a valid level folder.'; do
    grep -qxF "$line" "$work/plain.out" || { echo "FAIL: console lacks: $line"; fail=1; }
done
if grep -q 'mkae\|never runs\|not found (tried' "$work/plain.out"; then
    echo "FAIL: diagnostics on the console:"; cat "$work/plain.out"; fail=1
fi

run quiet --quiet
if [ -s "$work/quiet.diag" ]; then
    echo "FAIL: --quiet still gives diagnostics:"; cat "$work/quiet.diag"; fail=1
fi
cmp -s "$work/plain.out" "$work/quiet.out" || { echo "FAIL: --quiet changes the console"; fail=1; }

exit $fail
