// The lists of the older collision code: quads, platforms, planes and walls.
// Start-up seeds their heads empty and a level teardown frees what they
// hold, each list walked from its head along its next links.
#include "shell/KVE_win_types.h"

fourcorner baseQuad = {};
platfor baseP = {};
plane_type basePlane = {};
vertWall baseWall = {};
int gNumPlatforms = 0;

namespace {
template <typename T>
void FreeChain(T* head) {
    T* rec = head->next;
    head->next = nullptr;
    while (rec) {
        T* next = rec->next;
        delete rec;
        rec = next;
    }
}

KVE_ResetRegistration gResetLegacyCollision(EmptyLegacyCollisionLists);
}  // namespace

void EmptyLegacyCollisionLists() {
    FreeChain(&baseQuad);
    FreeChain(&baseP);
    FreeChain(&basePlane);
    FreeChain(&baseWall);
    gNumPlatforms = 0;
}
