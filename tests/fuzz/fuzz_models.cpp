// Model and mesh readers, one program per format (KVE_FUZZ_MODEL_<FORMAT>):
// the input is the model file, read as the instructions read it, merged into
// the level or loaded onto an object, then posed and prepared for drawing
// where the reader makes an object model.
#include "fuzz_support.h"
#include "models/KVE_Import.h"
#include "models/KVE_Legacy.h"
#include "models/KVE_Models.h"
#include "world/KVE_Mesh.h"

namespace {

// A picture the models may name, so that texture paths are followed too.
void PlaceTexture() {
    static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    kvefuzz::WriteInput("tex.png", kPng, sizeof kPng);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kvefuzz::ResetEngine();
    InitLevelMaterialsAndBones();
    static bool placed = (PlaceTexture(), true);
    (void)placed;
#if defined(KVE_FUZZ_MODEL_NATIVE)
    kvefuzz::WriteInput("m.wtf", data, size);
    kvnmdl* m = new kvnmdl();
    if (Load_Korvane_Mdl("m.wtf", m)) {
        UpdateModelBones(m, 1000);
        PoseObjectModel2(m, 0, 0, 0, 0, 0, 0, 0);
        PrepareModelDrawData(m);
    }
    Dispose_Korvane_Mdl(m);
#elif defined(KVE_FUZZ_MODEL_LEVEL_MODEL)
    kvefuzz::WriteInput("m.wtf", data, size);
    Import_Korvane_Mdl("m.wtf", 1.0f);
#elif defined(KVE_FUZZ_MODEL_OBJ) || defined(KVE_FUZZ_MODEL_3DS) || defined(KVE_FUZZ_MODEL_LWO) || \
    defined(KVE_FUZZ_MODEL_RIDEVUDA)
    // Told apart by content, as the mesh instruction does.
    char name[] = "m.model";
    kvefuzz::WriteInput(name, data, size);
#if defined(KVE_FUZZ_MODEL_OBJ)
    ImportWavefrontOBJModel(name, 1.0f);
#elif defined(KVE_FUZZ_MODEL_3DS)
    ImportMeshFrom3DS(name, 1.0f);
#elif defined(KVE_FUZZ_MODEL_LWO)
    ImportLightwaveModel(name, 1.0f);
#else
    ImportRidevudaModel(name, 1.0f);
#endif
#elif defined(KVE_FUZZ_MODEL_ROVERUDE)
    char name[] = "m.msh";
    kvefuzz::WriteInput(name, data, size);
    LoadTrianglesFromRoverudeModel(name, 1.0f, 1);
#elif defined(KVE_FUZZ_MODEL_LEGACY)
    kvefuzz::WriteInput("Models/m", data, size);
    auto* model = new roverude_model{};
    if (LoadRoverudeModel(model, "Models/m")) {
        ImportModelPoses(model, "Models/m");
        ImportModelAnimations(model, "Models/m");
    }
    DisposeRoverudeModel(model);
#else
#error "no model format chosen"
#endif
    return 0;
}
