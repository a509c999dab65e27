// Cached models: loading one listed file with its poses and animations,
// freeing a model, and emptying the whole cache.
#include <GL/gl.h>

#include <new>
#include <string>

#include "models/KVE_Legacy.h"
#include "models/KVE_ModelCache.h"

void DisposePoseAnimations(roverude_model* model);

roverude_model* LoadCachedRoverudeModel(const char* path) {
    auto* model = new (std::nothrow) roverude_model{};
    if (!model) return nullptr;
    if (!LoadRoverudeModel(model, path)) {
        DisposeRoverudeModel(model);
        return nullptr;
    }
    const std::string base(path);
    ImportModelPoses(model, (base + "_poses").c_str());
    ImportModelAnimations(model, (base + "_anims").c_str());
    return model;
}

void DisposeRoverudeModel(roverude_model* model) {
    if (!model) return;
    for (vtx_typ* v = model->baseVertex.next; v;) {
        vtx_typ* next = v->next;
        delete v;
        v = next;
    }
    for (trio* t = model->baseTriangle.next; t;) {
        trio* next = t->next;
        delete t;
        t = next;
    }
    DisposePoseAnimations(model);
    for (pose* p = model->basePose.next; p;) {
        pose* next = p->next;
        for (bone_turner* t = p->base.next; t;) {
            bone_turner* tn = t->next;
            delete t;
            t = tn;
        }
        delete[] p->data;
        delete p;
        p = next;
    }
    for (bonus* b = model->baseBone.next; b;) {
        bonus* next = b->next;
        delete b;
        b = next;
    }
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
