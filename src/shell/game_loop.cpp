// The update of one frame, in its fixed order: the stop-clock bookkeeping,
// the input, particles, the player and the objects, the sound listener, the
// mouse view, the game scripts and the every-frame object scripts.
#include "script/KVE_Scripts.h"
#include "shell/KVE_win_types.h"
#include "sound/KVE_Sound.h"
#include "world/KVE_Objects.h"
#include "world/KVE_Particles.h"

int GameLoop() {
    // A stop requested by the previous update makes this frame's elapsed
    // time 0.
    if (stopClock) {
        gOldTime = gCurrentTime;
        stopClock = 0;
    }
    // Entering play mode stops the clock for the next frame.
    if (editMode == 4 && oldEditMode != 4) stopClock = 1;
    oldEditMode = editMode;
    // The time spent on a level change is cut from the frame after it.
    if (levelChanged) {
        stopClock = 1;
        levelChanged = 0;
    }

    GetAllKeys();
    gMouseButtons[0] = keyMap[kVK_LButton];
    gMouseButtons[1] = keyMap[kVK_RButton];
    gMouseButtons[2] = keyMap[kVK_MButton];

    particle_idle();
    player_idle();
    objects_idle();

    SetListenerAttributes(playerPos);

    KVE_GetCursorPos(&gMouseLoc);
    ApplyMouseView();
    oldDoMouseView = doMouseView;

    HandleGameScripts();
    HandleHumanScriptsForMask(1);

    tintColor = {baseCol1, baseCol2, baseCol3};

    SaveOldKeys();
    return 1;
}
