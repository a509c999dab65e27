// The screenshot key (--screenshot-key): each press asks for a picture of
// the frame, saved after the pass as the next free "screenshot NNNN.png" in
// the game folder. The key still reaches the game as any other key.
#include <sys/stat.h>

#include <cstdio>

#include "render/KVE_Screenshot.h"
#include "script/KVE_Scripts.h"
#include "shell/KVE_win_types.h"

namespace {
int gScreenshotKey = 0;  // virtual key; 0: none
bool gShotWanted = false;
constexpr int kMaxShotNumber = 9999;

void ResetScreenshotKey() {
    gScreenshotKey = 0;
    gShotWanted = false;
}
KVE_ResetRegistration gResetScreenshotKey(ResetScreenshotKey);
}  // namespace

void KVE_SetScreenshotKey(int vk) {
    gScreenshotKey = vk;
    gShotWanted = false;
}

void KVE_NoteKeyPress(int vk) {
    if (gScreenshotKey != 0 && vk == gScreenshotKey) gShotWanted = true;
}

int KVE_SaveWantedScreenshot() {
    if (!gShotWanted) return 0;
    gShotWanted = false;
    char name[64];
    char path[kPathSize + 64];
    // The first number not taken: earlier pictures are never overwritten.
    for (int n = 1; n <= kMaxShotNumber; ++n) {
        std::snprintf(name, sizeof name, "screenshot %04d.png", n);
        std::snprintf(path, sizeof path, "%s%s", routePath, name);
        struct stat st;
        if (lstat(path, &st) == 0) continue;
        if (!SaveScreenshotToPNG(path, 0, 0, 0)) return 0;  // reported by the writer
        char line[128];
        std::snprintf(line, sizeof line, "// Screenshot: %s\n", name);
        OutputToConsole(line);
        return 1;
    }
    OutputToConsole("// Screenshot not saved: screenshot 0001.png to 9999.png all exist.\n");
    return 0;
}
