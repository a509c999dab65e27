// The engine's initial state, made once after the window exists: every list
// emptied and seeded, the default material and bone, the instruction index
// and the engine variables. Each step is one call so that the subsystems keep
// their own lists.
#include "models/KVE_ModelCache.h"
#include "models/KVE_Models.h"
#include "render/KVE_Fonts.h"
#include "render/KVE_Textures.h"
#include "script/KVE_Scripts.h"
#include "shell/KVE_Frame.h"
#include "shell/KVE_win_types.h"
#include "world/KVE_Culling.h"
#include "world/KVE_Mesh.h"
#include "world/KVE_Objects.h"
#include "world/KVE_Particles.h"

void KVE_Init() {
    // 1. List heads that are allocated on first use.
    InitObjectList();
    InitModelCache();

    // 2. Empty the lists.
    EmptyLegacyCollisionLists();
    baseLT.next = nullptr;
    baseMeshVert.next = nullptr;
    baseEdge.next = nullptr;
    EmptyParticleSystemList();
    baseFont.next = nullptr;
    baseTextBox.next = nullptr;
    boxTree.next = nullptr;
    boxTree.sub1 = nullptr;
    boxTree.sub2 = nullptr;
    baseScript.next = nullptr;
    baseTexture.next = nullptr;
    baseMacro.next = nullptr;
    // (The game variables are emptied by step 11, which frees them.)
    wasteHuman.objectType = 2;

    // 3. The level folder starts as the game folder.
    KVE_CopyString(currentLevelFolder, routePath);

    // 4. Marker quadrics.
    CreateMarkerQuadrics();
    // 5. Model-patch list.
    InitModelPatchList();
    // 6. Light 0.
    SetDefaultLightPositions();

    // 7. Mesh list cursors at their heads.
    baseMeshVertPtr = &baseMeshVert;
    baseEdgePtr = &baseEdge;
    baseLTPtr = &baseLT;

    // 8, 9. Default material "Default" and default bone "None".
    InitLevelMaterialsAndBones();

    // 10. The instruction index.
    BuiltScriptCommandArrays();

    // 11. The engine variables.
    InstallEngineVariables();
}
