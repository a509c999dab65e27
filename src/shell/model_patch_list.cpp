// The model-patch list: a head record allocated at start-up with the cursor
// on it. Patches themselves are never made by the player.
#include "shell/KVE_win_types.h"

model_patch* basePatch = nullptr;
model_patch* curPatch = nullptr;

namespace {
void ResetModelPatches() {
    if (basePatch) KVE_FreeChainAfterHead(basePatch);
    delete basePatch;
    basePatch = nullptr;
    curPatch = nullptr;
}
KVE_ResetRegistration gResetModelPatches(ResetModelPatches);
}  // namespace

void InitModelPatchList() {
    if (basePatch)
        KVE_FreeChainAfterHead(basePatch);
    else
        basePatch = new model_patch{};
    curPatch = basePatch;
}
