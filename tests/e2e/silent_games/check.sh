#!/usr/bin/env bash
# Every correct game folder of the project (the shipped games and the game
# folders of the end-to-end tests) gives no diagnostics: korvane-check --game
# finds nothing in the scripts it reaches, and a short headless run of the
# player prints no FILE:LINE line on standard error. Folders whose game
# makes mistakes on purpose are left out below, with the reason.
set -uo pipefail
build="$1"
player="$build/src/korvane-player"
check="$build/src/korvane-check"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

declare -A meant=(
    [diagnostics]="its mistakes are the test"
    [world_level_paths]="asks for levels outside the game folder and that do not exist"
    [world_objects]="asks for a model by a name of the wrong case"
    [shell_sound]="its sound file is made by the test before the run"
)

fail=0
count=0
for game in "$root"/games/*/ "$root"/tests/e2e/*/game/ "$root"/tests/e2e/*/; do
    game="${game%/}"
    [ -f "$game/Data/game script.txt" ] || continue
    name="${game#"$root"/}"
    case "$name" in
        tests/e2e/*)
            test_name="${name#tests/e2e/}"
            test_name="${test_name%%/*}"
            [ -n "${meant[$test_name]:-}" ] && continue
            ;;
    esac
    count=$((count + 1))
    findings="$("$check" --game "$game" 2>&1)"
    status=$?
    if [ "$status" -ne 0 ] || [ -n "$findings" ]; then
        echo "FAIL $name: korvane-check --game gave status $status:"; echo "$findings"; fail=1
    fi
    # A copy: some games write files into their folder.
    rm -rf "$work/game"
    cp -r "$game" "$work/game"
    "$player" --headless --fixed-step 20 --frames 60 --seed 1 "$work/game" >/dev/null 2>"$work/stderr"
    if grep -E '^[^ :][^:]*:[0-9]+: ' "$work/stderr"; then
        echo "FAIL $name: diagnostics on a correct game"; fail=1
    fi
done
[ "$count" -gt 0 ] || { echo "FAIL: no game folder found under $root"; fail=1; }
exit $fail
