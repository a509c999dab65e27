#!/usr/bin/env bash
# Standard output goes out line by line also into a pipe: a running game's
# first output line arrives while the game still runs, not when it ends.
set -euo pipefail
build="$1"
here="$(cd "$(dirname "$0")" && pwd)"
python3 - "$build/src/korvane-player" "$here/game" <<'PY'
import os, select, subprocess, sys, time
player, game = sys.argv[1], sys.argv[2]
p = subprocess.Popen([player, "--headless", "--size", "64x48", "--fixed-step", "20", "--frames", "100000000", game],
                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, bufsize=0)
out = b""
try:
    # The player's own messages (the model precache) may come first.
    end = time.monotonic() + 60
    while b"ready\n" not in out and time.monotonic() < end:
        ready, _, _ = select.select([p.stdout], [], [], max(0.0, end - time.monotonic()))
        if not ready:
            break
        chunk = os.read(p.stdout.fileno(), 4096)
        if not chunk:
            break
        out += chunk
    running = p.poll() is None
finally:
    p.kill()
    p.wait()
if b"ready\n" not in out or not running:
    print("expected the line 'ready' while the game runs, got %r (running: %s)" % (out, running))
    sys.exit(1)
PY
