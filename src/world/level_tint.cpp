// The level tint: one line "r, g, b" in the level folder's "tint" file, read
// whenever a level is (re)started.
#include <cstdio>

#include "shell/KVE_GamePath.h"
#include "shell/KVE_win_types.h"
#include "world/KVE_Level.h"

int LoadTintColor(const char* theFile) {
    if (!theFile) return 0;
    FILE* f = std::fopen(theFile, "r");
    if (!f) return 0;
    float r = baseCol1, g = baseCol2, b = baseCol3;
    // Only the fields present change; a broken file keeps the old components.
    const int n = std::fscanf(f, "%f, %f, %f\n", &r, &g, &b);
    std::fclose(f);
    if (n >= 1) baseCol1 = r;
    if (n >= 2) baseCol2 = g;
    if (n >= 3) baseCol3 = b;
    tintColor = {baseCol1, baseCol2, baseCol3};
    return 1;
}

void RestartGame() {
    char path[2 * kPathSize];
    const int n = std::snprintf(path, sizeof path, "%stint", currentLevelFolder);
    if (n > 0 && n < static_cast<int>(sizeof path) && KVE_PathInGameFolder(path, "level")) LoadTintColor(path);
    tintColor = {baseCol1, baseCol2, baseCol3};
}
