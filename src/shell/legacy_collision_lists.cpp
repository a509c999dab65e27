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
KVE_ResetRegistration gResetLegacyCollision(EmptyLegacyCollisionLists);
}  // namespace

void EmptyLegacyCollisionLists() {
    KVE_FreeChainAfterHead(&baseQuad);
    KVE_FreeChainAfterHead(&baseP);
    KVE_FreeChainAfterHead(&basePlane);
    KVE_FreeChainAfterHead(&baseWall);
    gNumPlatforms = 0;
}
