// Placeholders for pieces owned by other subsystems that are not in the
// engine yet. Each is weak: the owner's definition replaces it at link time.
#include "world/KVE_Level.h"

// The player's fall state (the player's update owns it).
__attribute__((weak)) float fall = 0.0f;

// The model cache of the older model path: nothing is cached without it.
__attribute__((weak)) void FlushModelCache() {}

namespace {
void ResetPlayerFall() { fall = 0.0f; }
KVE_ResetRegistration gResetPlayerFall(ResetPlayerFall);
}  // namespace
