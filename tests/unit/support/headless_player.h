// The engine started as the headless player starts it, in the working
// directory: a fixed clock step, the draw and update tasks, silent sound, a
// hidden 64 by 64 window, and play mode. Used by the hostile-script test
// and the script fuzz harness.
#pragma once

#include "KVE.h"
#include "shell/KVE_Frame.h"
#include "shell/KVE_win_types.h"
#include "sound/KVE_Sound.h"

namespace kvetest {

// False when the platform or the window cannot be started.
inline bool StartHeadlessPlayer() {
    gHeadless = true;
    gFixedStepMs = 20;
    init();
    for (KVE_TaskFunc f : {DrawGLScene, GameLoop}) {
        timed_task* t = new timed_task{};
        InstallTimedTask(t, f, f == DrawGLScene ? 1 : 2, f == DrawGLScene ? 40 : 20);
        AppendTimedTask(t);
    }
    KVE_SoundInit(KVE_SoundOutput::Silent, "");
    if (!KVE_PlatformInit(true)) return false;
    screenRect = {0, 0, 64, 64};
    startLoc = {32, 32};
    if (!CreateGLWindow("Screen", 64, 64, 16, false)) return false;
    KVE_Init();
    ReSizeGLScene(screenRect, 0);
    editMode = 4;
    return true;
}

}  // namespace kvetest
