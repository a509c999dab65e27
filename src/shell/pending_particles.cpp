// Placeholder until the particle systems are part of the engine: there is
// nothing to draw.
#include "shell/KVE_Frame.h"

__attribute__((weak)) void DrawParticleSystems() {}
