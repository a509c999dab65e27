// The model-patch list: a head record allocated at start-up with the cursor
// on it. Patches themselves are never made by the player.
#include "shell/KVE_win_types.h"

model_patch* basePatch = nullptr;
model_patch* curPatch = nullptr;

namespace {
void FreePatchesAfterHead() {
    if (!basePatch) return;
    model_patch* p = basePatch->next;
    basePatch->next = nullptr;
    while (p) {
        model_patch* next = p->next;
        delete p;
        p = next;
    }
}

void ResetModelPatches() {
    FreePatchesAfterHead();
    delete basePatch;
    basePatch = nullptr;
    curPatch = nullptr;
}
KVE_ResetRegistration gResetModelPatches(ResetModelPatches);
}  // namespace

void InitModelPatchList() {
    if (basePatch)
        FreePatchesAfterHead();
    else
        basePatch = new model_patch{};
    curPatch = basePatch;
}
