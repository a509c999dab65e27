// System instructions: ending the game, saving a screenshot, the beep.
#include <cstdio>

#include "render/KVE_Screenshot.h"
#include "script/KVE_Scripts.h"
#include "shell/KVE_GamePath.h"
#include "sound/KVE_Sound.h"

void kveinstr_quit(char* parms, char* buffer) {
    (void)parms;
    (void)buffer;
    // The main loop ends after the current frame.
    doIdle = 0;
}

void kveinstr_screensave(char* parms, char* buffer) {
    (void)buffer;
    char name[kRegisterStringSize];
    if (!parms || !parms[0]) {
        KVE_CopyString(name, gScriptVars.strings[0]);
    } else if (!KVE_ScanQuotedName(parms, name, sizeof name, nullptr)) {
        return;
    }
    // Screenshots are written inside the game folder only.
    if (!name[0] || !KVE_PathInGameFolder(name, "screensave")) return;
    char path[kPathSize + kRegisterStringSize];
    std::snprintf(path, sizeof path, "%s%s", routePath, name);
    SaveScreenshotToPNG(path, 0, 0, 0);
}

void kveinstr_beep(char* parms, char* buffer) {
    (void)parms;
    (void)buffer;
    PlayBeep();
}
