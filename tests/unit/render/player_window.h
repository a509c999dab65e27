// The player's own headless window and GL context for tests that draw. It
// is made once per test process and stays until the process ends, so the
// GL driver stays loaded (its one-time allocations are then suppressible
// for the leak checker).
#pragma once

#include "shell/KVE_win_types.h"

struct PlayerWindow {
    // Makes (once) the window and sets the screen to width x height with the
    // projection of that size. Returns false when no context can be made.
    static bool Open(int width, int height) {
        static bool made = KVE_PlatformInit(true) && CreateGLWindow("Screen", 640, 480, 16, false);
        if (!made) return false;
        screenRect = {0, 0, width, height};
        startLoc = {width / 2, height / 2};
        ReSizeGLScene(screenRect, 0);
        return true;
    }
};
