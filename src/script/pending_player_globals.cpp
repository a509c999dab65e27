// Placeholder for the player's team until the player's code defines it.
// Weak: the owner's definition replaces it.
#include "KVE.h"

__attribute__((weak)) int gTeam = 0;

namespace {
void ResetPlayerTeam() { gTeam = 0; }
KVE_ResetRegistration gResetPlayerTeam(ResetPlayerTeam);
}  // namespace
