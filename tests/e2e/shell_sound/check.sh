#!/usr/bin/env bash
# --sound-out mixes the sound into a WAV file in step with the game clock:
# 30 frames of 20 ms give 0.6 s; it is silent before the "sndplay" of frame
# 10 (game time 200 ms) and not silent after it. A sound file that cannot be
# read is reported on the console and the game runs on.
set -euo pipefail
source "$(dirname "$0")/../scratch_game.sh"
mkdir -p "$tmp/game/Sounds"
python3 - "$tmp/game/Sounds/tone.wav" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(22050)
    w.writeframes(b"".join(struct.pack("<h", int(12000 * math.sin(2 * math.pi * 440 * i / 22050)))
                           for i in range(22050 // 4)))
PY

"$player" --headless --fixed-step 20 --frames 30 --seed 1 --sound-out "$tmp/out.wav" "$tmp/game" >"$tmp/out.txt"
grep -qx 'played' "$tmp/out.txt"
python3 - "$tmp/out.wav" <<'PY'
import array, sys, wave
with wave.open(sys.argv[1], "rb") as w:
    assert w.getframerate() == 44100 and w.getsampwidth() == 2, (w.getframerate(), w.getsampwidth())
    channels = w.getnchannels()
    frames = w.getnframes()
    samples = array.array("h", w.readframes(frames))
assert frames == 44100 * 600 // 1000, frames
def peak(ms_from, ms_to):
    a, b = 44100 * ms_from // 1000 * channels, 44100 * ms_to // 1000 * channels
    return max(abs(s) for s in samples[a:b])
assert peak(0, 195) <= 4, "not silent before the play: %d" % peak(0, 195)
assert peak(200, 400) > 2000, "silent after the play: %d" % peak(200, 400)
PY

# A broken sound file: a console message, and the game goes on.
printf 'not a sound' >"$tmp/game/Sounds/tone.wav"
"$player" --headless --fixed-step 20 --frames 12 --seed 1 "$tmp/game" >"$tmp/out2.txt"
grep -qx '//Error loading sound: "Sounds/tone.wav"' "$tmp/out2.txt"
grep -qx 'played' "$tmp/out2.txt"
echo "shell_sound: ok"
