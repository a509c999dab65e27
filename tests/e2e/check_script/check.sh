#!/usr/bin/env bash
# korvane-check on script files: its exact messages for a faulty script, a
# clean script, macros defined by an earlier file, the unreadable cases, the
# "// FILE" headers of several files, --game, and its options.
set -u
CHECK="$1/src/korvane-check"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0

expect_run() {  # name, expected status, expected stdout file, files...
    local name="$1" status="$2" expected="$3"
    shift 3
    "$CHECK" "$@" >"$work/out" 2>"$work/err"
    local got=$?
    if [ "$got" -ne "$status" ]; then
        echo "FAIL $name: status $got, expected $status"; cat "$work/err"; fail=1
    fi
    if ! cmp -s "$work/out" "$expected"; then
        echo "FAIL $name: output differs"; diff "$expected" "$work/out"; fail=1
    fi
}

# A stray else, an unknown word and unbalanced loop blocks (LF line ends).
expect_run faulty 1 "$here/faulty.expected" "$here/faulty.txt"

# The same script with CR LF line ends gives the same findings.
sed 's/$/\r/' "$here/faulty.txt" >"$work/faulty_crlf.txt"
expect_run faulty-crlf 1 "$here/faulty.expected" "$work/faulty_crlf.txt"

# A macro defined in an earlier file is known to a later one.
: >"$work/empty"
expect_run macros 0 "$work/empty" "$here/macros.txt" "$here/uses_macro.txt"

# Only warnings: status 0.
printf 'seti 1,1\nJump\n' >"$work/warn.txt"
printf '// WARNING l.2: Unknown command: Jump\n' >"$work/warn.expected"
expect_run warnings 0 "$work/warn.expected" "$work/warn.txt"

# A missing file and an over-long file: one line on standard error, status 2.
expect_run missing 2 "$work/empty" "$work/does-not-exist.txt"
[ "$(wc -l <"$work/err")" -eq 1 ] || { echo "FAIL missing: expected one error line"; fail=1; }
head -c 9193 /dev/zero | tr '\0' 'x' >"$work/long.txt"
expect_run too-long 2 "$work/empty" "$work/long.txt"
[ "$(wc -l <"$work/err")" -eq 1 ] || { echo "FAIL too-long: expected one error line"; fail=1; }
head -c 9192 /dev/zero | tr '\0' 'x' >"$work/limit.txt"
printf '// WARNING l.1: Unknown command: %s\n' "$(head -c 9192 /dev/zero | tr '\0' 'x' | cut -c1-511)" >"$work/limit.expected"
expect_run at-limit 0 "$work/limit.expected" "$work/limit.txt"

# Operand notes stand among the checker's lines in line order, before the
# block counts; they do not change the exit status.
printf 'seti 17,1\nelse\nif i,1,=,2\nJump\nseti 1\n' >"$work/notes.txt"
cat >"$work/notes.expected" <<'OUT'
// NOTE l.1: seti: register 17 outside 1..16
// ERROR l.2: "else" out of if-statement
// WARNING l.4: Unknown command: Jump
// NOTE l.5: seti: wrong number of fields (1, takes 2)
// ERROR: Amount of "if" does not match amount of "endif"
// if: 1		endif: 0
OUT
expect_run notes 1 "$work/notes.expected" "$work/notes.txt"
printf 'setf 1,2,3\n' >"$work/notes-only.txt"
printf '// NOTE l.1: setf: wrong number of fields (3, takes 2)\n' >"$work/notes-only.expected"
expect_run notes-only 0 "$work/notes-only.expected" "$work/notes-only.txt"

# Several files: a header before the findings of each file that has any.
{
    echo "// $here/faulty.txt"; cat "$here/faulty.expected"
    echo "// $work/warn.txt"; cat "$work/warn.expected"
} >"$work/several.expected"
expect_run several 1 "$work/several.expected" "$here/faulty.txt" "$here/macros.txt" "$work/warn.txt"
# A file that cannot be read among them: status 2, the others still checked.
{ echo "// $work/warn.txt"; cat "$work/warn.expected"; } >"$work/some-missing.expected"
expect_run some-missing 2 "$work/some-missing.expected" "$work/warn.txt" "$work/does-not-exist.txt"

# --game: every script the game folder reaches, named relative to it.
game="$work/game"
mkdir -p "$game/Data" "$game/hall"
printf '// start\nlevel "hall"\n' >"$game/Data/game script.txt"
printf 'make "box"\nscript "Data/box",1\nscript\n' >"$game/hall/load script.txt"
printf 'seti 1,1\nelse\n' >"$game/Data/box.txt"
printf '// Data/box.txt\n// ERROR l.2: "else" out of if-statement\n' >"$work/game.expected"
expect_run game 1 "$work/game.expected" --game "$game"
printf 'script "Data/gone"\n' >>"$game/hall/load script.txt"
expect_run game-missing 2 "$work/game.expected" --game="$game"
grep -qF 'cannot read "Data/gone.txt"' "$work/err" || { echo "FAIL game-missing: no message"; cat "$work/err"; fail=1; }

# Options: --help and --version on standard output, an unknown option on
# standard error with status 2, "--" before a file name that looks like one.
check_option() {  # name, expected status, expected text on stdout or stderr, args...
    local name="$1" status="$2" text="$3"
    shift 3
    "$CHECK" "$@" >"$work/out" 2>"$work/err"
    local got=$?
    [ "$got" -eq "$status" ] || { echo "FAIL $name: status $got, expected $status"; fail=1; }
    grep -qF -- "$text" "$work/out" "$work/err" || {
        echo "FAIL $name: no \"$text\""; cat "$work/out" "$work/err"; fail=1; }
}
check_option help 0 "Usage: korvane-check [options] FILE..." --help
check_option version 0 "korvane-check 0." --version
check_option unknown 2 "korvane-check: unknown option '--x' (try --help)" --x "$here/faulty.txt"
check_option unknown-value 2 "korvane-check: unknown option '--strict' (try --help)" --strict=1
check_option game-without-folder 2 "option '--game' needs a value" --game
check_option dashes 2 'cannot read "--help"' -- --help
check_option no-files 2 "usage: korvane-check" 

exit $fail
