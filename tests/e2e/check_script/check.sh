#!/usr/bin/env bash
# korvane-check on script files: its exact messages for a faulty script, a
# clean script, macros defined by an earlier file, and the unreadable cases.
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

exit $fail
