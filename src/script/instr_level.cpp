// Instructions that change what exists: placing, copying and removing
// objects, tearing down, entering and saving levels, attaching and detaching
// script files.
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include <string>

#include "models/KVE_Models.h"
#include "script/KVE_Diagnostics.h"
#include "script/KVE_Scripts.h"
#include "script/instr_words.h"
#include "shell/KVE_GamePath.h"
#include "world/KVE_Level.h"
#include "world/KVE_Objects.h"

namespace {

// Names read by these instructions hold at most 255 characters.
constexpr size_t kNameSize = 256;
// Room for a name and an extension appended to it.
constexpr size_t kNameWithExtSize = kNameSize + 4;

bool EndsWith(const char* text, const char* ending, bool ignoreCase) {
    const size_t n = std::strlen(text), m = std::strlen(ending);
    if (n < m) return false;
    return ignoreCase ? KVE_EqualStringIgnoreCase(text + n - m, ending) != 0
                      : KVE_EqualString(text + n - m, ending) != 0;
}

// The name of a `"name"` operand, or the text of s1 when parms is empty.
// False when neither gives a name.
bool NameOperand(const char* parms, char* name, size_t size) {
    name[0] = '\0';
    if (!parms || !parms[0]) {
        KVE_CopyString(name, gScriptVars.strings[0], size);
    } else if (KVE_ScanQuotedName(parms, name, size, nullptr) < 1) {
        return false;
    }
    return name[0] != '\0';
}

// Whether the model file name stays inside the game folder from every folder
// an object's model is looked up in.
bool ModelNameInGameFolder(const char* name) {
    char path[3 * kPathSize];
    std::snprintf(path, sizeof path, "%sModels%c%s", currentLevelFolder, kDirectoryDevider, name);
    if (!KVE_PathInGameFolder(path, "make")) return false;
    if (KVE_EqualString(currentLevelFolder, routePath)) return true;
    std::snprintf(path, sizeof path, "%sModels%c%s", routePath, kDirectoryDevider, name);
    return KVE_PathInGameFolder(path, "make") != 0;
}

bool IsFolder(const char* path) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsReadableFile(const char* path) {
    struct stat info;
    return stat(path, &info) == 0 && !S_ISDIR(info.st_mode);
}

// A model that make could not place: when no file stands under either
// folder an object's model is looked up in, the diagnostic names both paths.
void DiagnoseModelNotFound(const char* name) {
    char levelPath[3 * kPathSize], gamePath[3 * kPathSize];
    std::snprintf(levelPath, sizeof levelPath, "%sModels%c%s", currentLevelFolder, kDirectoryDevider, name);
    std::snprintf(gamePath, sizeof gamePath, "%sModels%c%s", routePath, kDirectoryDevider, name);
    if (IsReadableFile(levelPath) || IsReadableFile(gamePath)) return;  // there: its reader has spoken
    std::string tried = std::string("\"") + levelPath + "\"";
    if (!KVE_EqualString(levelPath, gamePath)) tried += std::string(", \"") + gamePath + "\"";
    KVE_DiagnoseMissingFile("model", name, tried.c_str());
}

// A level folder that level cannot enter: missing, or without its load
// script.
void DiagnoseLevelFolder(const char* name, const char* folderPath) {
    const std::string loadScript = std::string(folderPath) + "load script.txt";
    if (!IsFolder(folderPath)) {
        KVE_DiagnoseMissingFile("level folder", name, ("\"" + std::string(folderPath) + "\"").c_str());
    } else if (!IsReadableFile(loadScript.c_str())) {
        KVE_DiagnoseMissingFile("load script of level", name, ("\"" + loadScript + "\"").c_str());
    }
}

void CopyScripts(const human_being* from, human_being* to) {
    KVE_scripter* last = nullptr;
    for (const KVE_scripter* s = from->scripts; s; s = s->next) {
        KVE_scripter* copy = NewKVEScript(s->contents);
        KVE_CopyString(copy->signature, s->signature);
        copy->eventMask = s->eventMask;
        copy->caller = to;
        copy->next = nullptr;
        if (last)
            last->next = copy;
        else
            to->scripts = copy;
        last = copy;
    }
}

}  // namespace

void kveinstr_make(char* parms, char* buffer) {
    char name[kNameWithExtSize];
    selectionType = 0;
    if (!NameOperand(parms, name, kNameSize)) {
        OutputToConsole("//Could not find model!\n");
        return;
    }
    if (!EndsWith(name, ".wtf", false)) std::strcat(name, ".wtf");
    if (!ModelNameInGameFolder(name)) return;
    human_being* h = AddHuman2(name);
    if (!h) {
        OutputToConsole("//Could not find model!\n");
        DiagnoseModelNotFound(name);
        return;
    }
    SetObjectBoxMark(selHuman, 0);
    selHuman = h;
    if (editMode == 1 || editMode == 2) SetObjectBoxMark(h, 1);
}

void kveinstr_clone(char* parms, char* buffer) {
    if (!selHuman) return;
    human_being* source = selHuman;
    char modelName[kModelNameSize] = "";
    if (source->mdl) {
        KVE_CopyString(modelName, source->mdl->signature);
        SetObjectBoxMark(source, 0);
    }
    human_being* h = modelName[0] ? AddHuman2(modelName) : nullptr;
    selHuman = h;
    if (h) {
        h->team = source->team;
        h->objectType = source->objectType;
        h->xang = source->xang;
        h->yang = source->yang;
        h->zang = source->zang;
        h->xpos = source->xpos;
        h->ypos = source->ypos;
        h->zpos = source->zpos;
        h->extra->tempf[0] = source->extra->tempf[0];
        h->isScenery = source->isScenery;
        const float factor = h->extra->tempf[0] * 0.01f;
        ScaleModelTo(h, factor, factor, factor, 0);
        CopyScripts(source, h);
        if (editMode != 4) SetObjectBoxMark(h, 1);
    }
    selectionType = 0;
}

void kveinstr_off(char* parms, char* buffer) {
    if (!selHuman) return;
    if (selHuman == gHumanScriptTarget) {
        gHumanScriptTarget = nullptr;
        levelChanged = 1;
    }
    RemoveHuman(selHuman);
    selHuman = nullptr;
    selBone = nullptr;
    gSelBone = nullptr;
}

void kveinstr_boom(char* parms, char* buffer) {
    levelChanged = 1;
    ReturnToNothing(KVE_IsWord(parms, "all") ? 1 : 0);
}

void kveinstr_level(char* parms, char* buffer) {
    char name[kNameSize];
    if (!parms || KVE_ScanQuotedName(parms, name, sizeof name, nullptr) < 1) return;
    if (!KVE_PathInGameFolder(name, "level")) return;
    char path[kPathSize];
    const int n = std::snprintf(path, sizeof path, "%s%s%c", routePath, name, kDirectoryDevider);
    if (n < 0 || n >= static_cast<int>(sizeof path)) return;
    // Said before the level is left: the teardown ends the running script.
    DiagnoseLevelFolder(name, path);
    LoadLevel(path);
}

void kveinstr_save(char* parms, char* buffer) {
    if (!KVE_PathInGameFolder(currentLevelFolder, "save")) return;
    SaveChangesToLevelFiles(currentLevelFolder);
    KVE_AppendResult(buffer, " // Saved changes.");
}

void kveinstr_script(char* parms, char* buffer) {
    char name[kNameWithExtSize] = "";
    int mask = -1;
    if (!parms || !parms[0]) {
        KVE_CopyString(name, gScriptVars.strings[0], kNameSize);
        mask = gScriptVars.ints[0];
    } else if (KVE_ScanQuotedName(parms, name, kNameSize, &mask) < 1) {
        return;
    }
    if (!name[0]) return;
    if (!EndsWith(name, ".txt", true)) std::strcat(name, ".txt");
    if (!KVE_PathInGameFolder(name, "script")) return;
    KVESetScript(name, mask);
}

void kveinstr_deletescript(char* parms, char* buffer) {
    char name[kSignatureSize];
    if (!NameOperand(parms, name, sizeof name)) return;
    if (selHuman) {
        for (KVE_scripter** link = &selHuman->scripts; *link; link = &(*link)->next) {
            if (!KVE_EqualString((*link)->signature, name)) continue;
            KVE_scripter* gone = *link;
            *link = gone->next;
            DisposeScript(gone);
            return;
        }
        return;
    }
    for (KVE_scripter* before = &baseScript; before->next; before = before->next) {
        if (!KVE_EqualString(before->next->signature, name)) continue;
        KVE_scripter* gone = before->next;
        before->next = gone->next;
        if (scriptPtr == gone) scriptPtr = before;
        DisposeScript(gone);
        return;
    }
}

void kveinstr_loadPoses(char* parms, char* buffer) {
    // Pose folders are not read by the player: the path is formed and left.
    char name[kNameSize];
    if (!parms || KVE_ScanQuotedName(parms, name, sizeof name, nullptr) < 1) return;
    char path[kPathSize + kNameSize];
    std::snprintf(path, sizeof path, "%s%s", routePath, name);
}

void kveinstr_savePoses(char* parms, char* buffer) {
    // As loadPoses: nothing is written.
    char name[kNameSize];
    if (!parms || KVE_ScanQuotedName(parms, name, sizeof name, nullptr) < 1) return;
    char path[kPathSize + kNameSize];
    std::snprintf(path, sizeof path, "%s%s", routePath, name);
}
