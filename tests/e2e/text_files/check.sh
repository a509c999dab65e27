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

out="$("$player" --headless --fixed-step 20 --frames 3 --seed 1 "$root/game" 2>"$work/stderr")" || {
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
if [ $fail -ne 0 ]; then
    echo "--- output ---"; printf '%s\n' "$out"; echo "--- stderr ---"; cat "$work/stderr"
fi
exit $fail
