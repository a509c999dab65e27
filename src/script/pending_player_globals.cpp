// Placeholders for the player's team and collision flag until the player's
// movement code defines them. Weak: the owner's definitions replace them.
#include "KVE.h"

__attribute__((weak)) int gTeam = 0;
__attribute__((weak)) int gPlayerCollisions = 1;

namespace {
void ResetPlayerGlobals() {
    gTeam = 0;
    gPlayerCollisions = 1;
}
KVE_ResetRegistration gResetPlayerGlobals(ResetPlayerGlobals);
}  // namespace
