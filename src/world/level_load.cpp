// Entering a level folder: the old world goes, the folder's load script joins
// the game scripts and runs its first pass with the next frame's scripts.
#include <cstdio>

#include "script/KVE_Scripts.h"
#include "shell/KVE_GamePath.h"
#include "world/KVE_Collision.h"
#include "world/KVE_Level.h"

void LoadLevel(const char* directoryPath) {
    if (!directoryPath || !directoryPath[0]) return;
    // The caller's text may live in a record the teardown frees.
    char folder[kPathSize];
    KVE_CopyString(folder, directoryPath);

    ReturnToNothing(0);
    OutputToConsole("//Loading level\n");
    fall = 0.0f;

    char path[2 * kPathSize];
    const int n = std::snprintf(path, sizeof path, "%sload script.txt", folder);
    KVE_scripter* loadScript = nullptr;
    // The folder passed the level instruction's test; its load script may
    // still be a link that leads out of the game folder.
    if (n > 0 && n < static_cast<int>(sizeof path) && KVE_PathInGameFolder(path, "level"))
        loadScript = LoadScript(path);
    levelChanged = 1;

    if (!loadScript) {
        char msg[kPathSize + 64];
        std::snprintf(msg, sizeof msg, "This is not a valid level folder:\n%s", folder);
        OutputToDialog(msg);
        OutputToConsole("//Loading failed. Chosen folder is not a valid level folder.\n");
    } else {
        KVE_CopyString(currentLevelFolder, folder);
        // levelChanged is set, so a script with instructions does not run
        // here: its first pass comes with the next frame's game scripts.
        if (editMode == 4) ExecuteKVECommandScript(loadScript);
    }
    RestartGame();
}
