// Placeholders for the per-frame updates and start-up steps of subsystems
// that are not in the engine yet. Each is weak: the subsystem's own
// definition replaces it when it is linked in.
#include "models/KVE_ModelCache.h"
#include "world/KVE_Objects.h"

#define KVE_PENDING __attribute__((weak))

// Per-frame updates.
KVE_PENDING void particle_idle() {}
KVE_PENDING void player_idle() {}
KVE_PENDING void objects_idle() {}

// Start-up steps.
KVE_PENDING void EmptyLegacyCollisionLists() {}
KVE_PENDING void EmptyParticleSystemList() {}
KVE_PENDING void CreateMarkerQuadrics() {}
KVE_PENDING void InitModelPatchList() {}
KVE_PENDING void SetDefaultLightPositions() {}

// The legacy model loader: until it exists, listed models are not loaded.
KVE_PENDING roverude_model* LoadCachedRoverudeModel(const char* path) {
    (void)path;
    return nullptr;
}
