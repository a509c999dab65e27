# Sourced by the check scripts of the end-to-end games that run a copy of
# their own "game" folder: sets `player` (the player of the build folder given
# as the script's first argument), `here` (the game test's folder) and `tmp`
# (a scratch folder removed on exit, holding the copy as "$tmp/game").
player="$1/src/korvane-player"
here="$(cd "$(dirname "${BASH_SOURCE[1]}")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
cp -r "$here/game" "$tmp/game"
