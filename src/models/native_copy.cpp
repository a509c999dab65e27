// Copying a loaded native model into a new record: every list and array the
// loader made is made again, and every pointer between the model's own parts
// (bones, vertices, animations) points into the copy; but the arrays that
// play only reads are shared with the model copied (models/model_shared_arrays.h).
#include <cstring>

#include "models/KVE_Models.h"
#include "models/model_shared_arrays.h"
#include "models/native_reader.h"
#include "models/parsed_model_cache.h"
#include "world/object_model_box.h"

namespace {

template <class T>
T* CopyMeshRecord(const T* from) {
    T* to = NewMeshRecord<T>();
    if (to) std::memcpy(to, from, sizeof(T));
    return to;
}

// The loader's own shape: vertex k is vlist[k], numbered k, in list order;
// nothing points outside the model. Only such a model is copied.
bool LoaderShaped(const kvnmdl& m) {
    unsigned int k = 0;
    for (const mesh_vert* v = m.heads->baseMeshVert.next; v; v = v->next, ++k) {
        if (k >= m.numVertices || !m.vlist || m.vlist[k] != v || v->index != k) return false;
        if (v->theBone || v->parent) return false;
    }
    if (k != m.numVertices) return false;
    for (const level_triangle* t = m.heads->baseLT.next; t; t = t->next) {
        if (t->thePlane || t->shadowPolys || t->boundingBox.next || t->boundingBox.sub1 ||
            t->boundingBox.sub2 || t->boundingBox.parent)
            return false;
        for (const mesh_vert* v : t->vertexPtrs)
            if (!v || v->index >= m.numVertices || m.vlist[v->index] != v) return false;
    }
    for (const mesh_edge* e = m.heads->baseEdge.next; e; e = e->next) {
        for (const mesh_vert* v : {e->v1, e->v2})
            if (!v || v->index >= m.numVertices || m.vlist[v->index] != v) return false;
    }
    if (!m.bones || !m.timelines || !m.boneOrder || !m.boneParents || !m.boneMatrices || !m.boneNormalMatrices)
        return false;
    const unsigned int n = m.numBones + 1;
    for (unsigned int b = 0; b < n; ++b) {
        const kvnbone& bone = m.bones[b];
        if (bone.parent && (bone.parent < m.bones || bone.parent >= m.bones + n)) return false;
        for (unsigned int s = 0; s < bone.numSubBones; ++s)
            if (!bone.subBones || bone.subBones[s] < m.bones || bone.subBones[s] >= m.bones + n) return false;
        if (bone.numIndices && !bone.indices) return false;
        const kvnbonetimeline& tl = m.timelines[b];
        if (tl.whichAnimation &&
            (!m.animations || tl.whichAnimation < m.animations || tl.whichAnimation >= m.animations + m.numAnimations))
            return false;
        if (tl.numInstructions < 0 || (tl.numInstructions > 0 && !tl.instructions)) return false;
    }
    for (unsigned int i = 0; i < m.numMaterials; ++i)
        if (m.materials[i].triangleTextures) return false;
    unsigned int fixes = 0;
    for (const kvnuvvtxfix* f = m.heads->uvfixes.next; f; f = f->next) ++fixes;
    return fixes == m.numUVFixesVertices && (fixes == 0 || m.uvfixesPtrs);
}

}  // namespace

int CopyKorvaneMdl(const kvnmdl* from, kvnmdl* to) {
    if (!from || !to || !LoaderShaped(*from)) return 0;
    const kvnmdl& m = *from;
    human_being* const parent = to->parent;
    kvnmdl* const next = to->next;
    *to = m;
    const size_t nv = m.numVertices;
    const size_t slots = nv + m.numUVFixesVertices;
    const unsigned int nb = m.numBones + 1;

    // Vertices, in list order; vlist follows.
    to->vlist = new mesh_vert*[nv ? nv : 1]();
    mesh_vert* vTail = &to->heads->baseMeshVert;
    for (const mesh_vert* v = m.heads->baseMeshVert.next; v; v = v->next) {
        mesh_vert* c = CopyMeshRecord(v);
        c->next = nullptr;
        vTail->next = c;
        vTail = c;
        to->vlist[c->index] = c;
    }
    vTail->next = nullptr;
    auto vertexOf = [&](const mesh_vert* v) { return to->vlist[v->index]; };

    mesh_edge* eTail = &to->heads->baseEdge;
    for (const mesh_edge* e = m.heads->baseEdge.next; e; e = e->next) {
        mesh_edge* c = CopyMeshRecord(e);
        c->v1 = vertexOf(e->v1);
        c->v2 = vertexOf(e->v2);
        c->next = nullptr;
        eTail->next = c;
        eTail = c;
    }
    eTail->next = nullptr;

    level_triangle* tTail = &to->heads->baseLT;
    for (const level_triangle* t = m.heads->baseLT.next; t; t = t->next) {
        level_triangle* c = CopyMeshRecord(t);
        for (int k = 0; k < 3; ++k) c->vertexPtrs[k] = vertexOf(t->vertexPtrs[k]);
        c->next = nullptr;
        tTail->next = c;
        tTail = c;
    }
    tTail->next = nullptr;

    kvnuvvtxfix* fTail = &to->heads->uvfixes;
    to->uvfixesPtrs = m.uvfixesPtrs ? new kvnuvvtxfix*[m.numUVFixesVertices ? m.numUVFixesVertices : 1]() : nullptr;
    unsigned int k = 0;
    for (const kvnuvvtxfix* f = m.heads->uvfixes.next; f; f = f->next, ++k) {
        kvnuvvtxfix* c = new kvnuvvtxfix(*f);
        c->next = nullptr;
        fTail->next = c;
        fTail = c;
        if (to->uvfixesPtrs) to->uvfixesPtrs[k] = c;
    }
    fTail->next = nullptr;

    to->tva = CopyArray(m.tva, 3 * slots + 1);
    to->tvertexNormals = CopyArray(m.tvertexNormals, 3 * slots + 1);

    // Material records that lie in the block the model shares are shared as
    // they are (ShareModelArrays below); any others are copied.
    to->materials = InSharedModelArrays(from, m.materials) ? m.materials : CopyArray(m.materials, m.numMaterials);

    to->bones = new kvnbone[nb]();
    for (unsigned int b = 0; b < nb; ++b) {
        const kvnbone& a = m.bones[b];
        kvnbone& c = to->bones[b];
        c = a;
        c.parent = a.parent ? to->bones + (a.parent - m.bones) : nullptr;
        c.subBones = a.subBones ? new kvnbone*[a.numSubBones ? a.numSubBones : 1]() : nullptr;
        for (unsigned int s = 0; s < a.numSubBones; ++s) c.subBones[s] = to->bones + (a.subBones[s] - m.bones);
    }

    to->animations = m.animations ? new kvnanim[m.numAnimations ? m.numAnimations : 1]() : nullptr;
    for (unsigned int a = 0; a < m.numAnimations; ++a) {
        to->animations[a] = m.animations[a];
        to->animations[a].instructions = CopyArray(m.animations[a].instructions, m.animations[a].numInstructions);
    }

    to->timelines = new kvnbonetimeline[nb]();
    for (unsigned int b = 0; b < nb; ++b) {
        const kvnbonetimeline& a = m.timelines[b];
        kvnbonetimeline& c = to->timelines[b];
        c = a;
        c.instructions = CopyArray(a.instructions, static_cast<size_t>(a.numInstructions));
        if (a.numInstructions > 0 || a.looping) NoteBoneTimelineStarted();
        c.whichAnimation = a.whichAnimation ? to->animations + (a.whichAnimation - m.animations) : nullptr;
    }

    to->boneMatrices = NewPosingMatrices(nb);
    std::memcpy(to->boneMatrices, m.boneMatrices, sizeof(float) * 16 * static_cast<size_t>(nb));
    to->boneNormalMatrices = CopyArray(m.boneNormalMatrices, 16 * static_cast<size_t>(nb));
    // The bone and material records are the copy's own by now; the arrays
    // they and the model name are shared or copied.
    ShareModelArrays(m, to);
    to->parent = parent;
    to->next = next;
    // The whole-record copy above wrote the world box past the setter; an
    // object that already holds this model notes the new centre.
    SetModelWorldBox(to, to->newBoxMin, to->newBoxMax);
    return 1;
}
