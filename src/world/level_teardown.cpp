// Tearing the world down when a level is left: every list of the level is
// emptied by its owner, in a fixed order; textures and cached models go only
// on a full teardown.
#include "models/KVE_Legacy.h"
#include "models/KVE_Models.h"
#include "render/KVE_Fonts.h"
#include "render/KVE_Textures.h"
#include "script/KVE_Scripts.h"
#include "world/KVE_Culling.h"
#include "world/KVE_Level.h"
#include "world/KVE_Mesh.h"
#include "world/KVE_Objects.h"
#include "world/KVE_Particles.h"

// Quads, platforms, planes and walls of the older collision code (start-up
// empties them the same way).
void EmptyLegacyCollisionLists();

void ReturnToNothing(int all) {
    // 1. Objects with their models, scripts and variables.
    DisposeAllHumans();
    // 2. Textures and cached models only on a full teardown.
    if (all) {
        EmptyTextureCache();
        FlushModelCache();
    }
    // 3. Collision lists, the bounding-box tree, scripts, macros, text boxes.
    // The Roverude models of the model list are the cached models: they go
    // only with a full teardown, above, so that a level change keeps them.
    EmptyLegacyCollisionLists();
    FreeBoxTree();
    DisposeAllGameScripts();
    DisposeAllMacros();
    DisposeAllTextBoxes();
    // 4. Particle systems.
    EmptyParticleSystemList();
    // 5. The level mesh.
    DeleteVertices(1);
    // 6. The level's material and bone tables back to their single entries.
    ResetLevelMaterialsAndBones();
    // 7. Identity numbers and the selection.
    gBiggestID = 0;
    selHuman = nullptr;
    selBone = nullptr;
    gSelBone = nullptr;
    gHumanScriptTarget = nullptr;
    gHitPerson = nullptr;
}
