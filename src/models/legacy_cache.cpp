// Cached models: loading one listed file with its poses and animations,
// freeing a model, and emptying the whole cache.
#include <GL/gl.h>

#include <new>
#include <string>

#include "models/KVE_Legacy.h"
#include "models/KVE_ModelCache.h"
#include "shell/KVE_GamePath.h"

roverude_model* LoadCachedRoverudeModel(const char* path) {
    auto* model = new (std::nothrow) roverude_model{};
    if (!model) return nullptr;
    if (!LoadRoverudeModel(model, path)) {
        DisposeRoverudeModel(model);
        return nullptr;
    }
    // The side files are named after the model the "cache" list names.
    const std::string poses = std::string(path) + "_poses";
    const std::string anims = std::string(path) + "_anims";
    if (KVE_PathInGameFolder(poses.c_str(), "cache")) ImportModelPoses(model, poses.c_str());
    if (KVE_PathInGameFolder(anims.c_str(), "cache")) ImportModelAnimations(model, anims.c_str());
    return model;
}

void DisposeRoverudeModel(roverude_model* model) {
    if (!model) return;
    FreeLegacyChain(model->baseVertex.next);
    FreeLegacyChain(model->baseTriangle.next);
    DisposePoseAnimations(model);
    DisposePoses(model->basePose.next);
    FreeLegacyChain(model->baseBone.next);
    delete[] model->standardVert;
    delete model;
}

void FlushModelCache() {
    if (!baseMesh) return;
    roverude_model* m = baseMesh->next;
    while (m) {
        roverude_model* next = m->next;
        // Both textures of every material go. The second one came through
        // the texture list, which a full teardown empties just before this,
        // so its name is already free there and deleting it again is a no-op.
        for (material_type& mat : m->materials) {
            if (mat.materialTexture) glDeleteTextures(1, &mat.materialTexture);
            if (mat.materialTexture2) glDeleteTextures(1, &mat.materialTexture2);
        }
        DisposeRoverudeModel(m);
        m = next;
    }
    baseMesh->next = nullptr;
    meshPtr = baseMesh;
}
