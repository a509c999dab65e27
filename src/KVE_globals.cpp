// Globals shared by every subsystem and their start-up values.
#include "KVE.h"

#include <cstring>

vector_type playerPos = {0, 0, 0};
float viewangle = 0, updownangle = 0, zangle = 0;
// The player's team (the player is not an object).
int gTeam = 0;

human_being* baseHuman = nullptr;
human_being* humanPtr = nullptr;

human_being* selHuman = nullptr;
human_being* gHumanScriptTarget = nullptr;
human_being* gHitPerson = nullptr;
kvnbone* selBone = nullptr;
kvnbone* gSelBone = nullptr;
unsigned char selectionType = 0;
int selectedLight = 0;
int gInterfaceUpdate = 0;

unsigned long gCurrentTime = 0;
unsigned long gOldTime = 0;
int doIdle = 1;
int editMode = 0;
int oldEditMode = 1;
int levelChanged = 0;
int stopClock = 0;

char routePath[kPathSize] = "";
char currentLevelFolder[kPathSize] = "";
const char kDirectoryDevider = '/';

static void ResetSharedGlobals() {
    playerPos = {0, 0, 0};
    viewangle = updownangle = zangle = 0;
    gTeam = 0;
    // The object list itself (sentinel and records) is reset by its owner,
    // which frees the records still linked.
    humanPtr = nullptr;
    selHuman = nullptr;
    gHumanScriptTarget = nullptr;
    gHitPerson = nullptr;
    selBone = nullptr;
    gSelBone = nullptr;
    selectionType = 0;
    selectedLight = 0;
    gInterfaceUpdate = 0;
    gCurrentTime = 0;
    gOldTime = 0;
    doIdle = 1;
    editMode = 0;
    oldEditMode = 1;
    levelChanged = 0;
    stopClock = 0;
    routePath[0] = '\0';
    currentLevelFolder[0] = '\0';
}
static KVE_ResetRegistration gResetShared(ResetSharedGlobals);
