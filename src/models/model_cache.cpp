// The model precache: the list file "cache" in the game folder names one
// model file (under Models) per line, up to the first empty line.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "models/KVE_ModelCache.h"
#include "script/KVE_Scripts.h"
#include "shell/KVE_GamePath.h"

roverude_model* baseMesh = nullptr;
roverude_model* meshPtr = nullptr;

namespace {
void ResetModelCache() {
    // The cache starts empty.
    FlushModelCache();
    meshPtr = nullptr;
}
KVE_ResetRegistration gResetModelCache(ResetModelCache);

// After a line ended by a CR, takes the LF of a CR LF pair too, so that a
// list written with CR LF line ends does not read as ending at its first
// (seemingly empty) line.
void SkipLineFeedAfterReturn(FILE* f) {
    const long pos = std::ftell(f);
    if (pos <= 0 || std::fseek(f, pos - 1, SEEK_SET) != 0) return;
    const int terminator = std::fgetc(f);
    if (terminator != '\r') return;
    const int next = std::fgetc(f);
    if (next != '\n' && next != EOF) std::ungetc(next, f);
}

bool FileExists(const char* path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}
}  // namespace

void InitModelCache() {
    if (!baseMesh) baseMesh = new roverude_model{};
}

void ImportAllRoverudeModels() {
    InitModelCache();
    char path[kPathSize * 2];
    std::snprintf(path, sizeof path, "%scache", routePath);
    // Anything but a plain file (a pipe would block the start) counts as
    // missing.
    FILE* list = FileExists(path) ? std::fopen(path, "rb") : nullptr;
    if (!list) {
        OutputToConsole("//Model precache file was not found!\n");
        return;
    }
    roverude_model* last = baseMesh;
    while (last->next) last = last->next;
    char name[kRead1LineSize];
    for (;;) {
        // A last line without a line end still names a model.
        const int atEnd = Read1Line(list, name) == -1;
        if (name[0] == '\0') break;
        if (!atEnd) SkipLineFeedAfterReturn(list);
        std::snprintf(path, sizeof path, "%sModels/%s", routePath, name);
        if (!KVE_PathInGameFolder(path, "cache")) {
            // refused with its own message; the next line goes on
        } else if (!FileExists(path)) {
            char msg[kRead1LineSize + 64];
            std::snprintf(msg, sizeof msg, "//Failed to load model: %s\n", name);
            OutputToConsole(msg);
        } else if (roverude_model* model = LoadCachedRoverudeModel(path)) {
            model->next = nullptr;
            last->next = model;
            last = model;
        }
        if (atEnd) break;
    }
    std::fclose(list);
}
