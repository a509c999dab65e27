// Releasing a native model and everything its loader allocated.
#include "models/KVE_Models.h"
#include "models/model_shared_arrays.h"
#include "models/native_reader.h"

// Frees every array and list record the model owns and leaves the record itself, with empty lists,
// null pointers and zero counts, for the caller to delete.
void ReleaseModelContents(kvnmdl* mdl) {
    if (!mdl) return;
    // Arrays shared with other copies are theirs too: only the pointers go.
    ReleaseSharedModelArrays(mdl);
    if (mdl->bones) {
        // Bones run from 0 to numBones inclusive, numBones + 1 records in all.
        for (unsigned int b = 0; b <= mdl->numBones; ++b) {
            delete[] mdl->bones[b].indices;
            delete[] mdl->bones[b].subBones;
        }
    }
    for (mesh_vert* v = mdl->heads->baseMeshVert.next; v;) {
        mesh_vert* next = v->next;
        std::free(v);
        v = next;
    }
    // Each head link is cleared once its list is freed, so no head still names a freed record.
    mdl->heads->baseMeshVert.next = nullptr;
    delete[] mdl->vlist;
    for (kvnuvvtxfix* f = mdl->heads->uvfixes.next; f;) {
        kvnuvvtxfix* next = f->next;
        delete f;
        f = next;
    }
    mdl->heads->uvfixes.next = nullptr;
    // uvfixesPtrs only points at the records freed just above; deleting the pointer array frees
    // none of them a second time.
    delete[] mdl->uvfixesPtrs;
    delete[] mdl->va;
    delete[] mdl->vertexNormals;
    delete[] mdl->tvertexNormals;
    delete[] mdl->tva;
    for (level_triangle* t = mdl->heads->baseLT.next; t;) {
        level_triangle* next = t->next;
        std::free(t);
        t = next;
    }
    mdl->heads->baseLT.next = nullptr;
    for (mesh_edge* e = mdl->heads->baseEdge.next; e;) {
        mesh_edge* next = e->next;
        std::free(e);
        e = next;
    }
    mdl->heads->baseEdge.next = nullptr;
    if (mdl->materials) {
        for (unsigned int m = 0; m < mdl->numMaterials; ++m) {
            delete[] mdl->materials[m].indices;
            delete[] mdl->materials[m].faceNormals;
            delete[] mdl->materials[m].UVs;
        }
    }
    delete[] mdl->materials;
    if (mdl->animations) {
        for (unsigned int a = 0; a < mdl->numAnimations; ++a) delete[] mdl->animations[a].instructions;
    }
    delete[] mdl->animations;
    if (mdl->timelines) {
        for (unsigned int b = 0; b <= mdl->numBones; ++b) delete[] mdl->timelines[b].instructions;
    }
    delete[] mdl->timelines;
    delete[] mdl->bones;
    delete[] mdl->boneOrder;
    delete[] mdl->boneParents;
    // Takes numBones + 1 matrices, so it runs before the counts are cleared below.
    FreePosingMatrices(mdl->boneMatrices, mdl->numBones + 1);
    delete[] mdl->boneNormalMatrices;

    mdl->bones = nullptr;
    mdl->timelines = nullptr;
    mdl->animations = nullptr;
    mdl->materials = nullptr;
    mdl->vlist = nullptr;
    mdl->uvfixesPtrs = nullptr;
    mdl->va = mdl->vertexNormals = mdl->tva = mdl->tvertexNormals = nullptr;
    mdl->boneOrder = nullptr;
    mdl->boneParents = nullptr;
    mdl->boneMatrices = mdl->boneNormalMatrices = nullptr;
    // Counts are reset last, because the loops above read numBones, numMaterials and
    // numAnimations.
    mdl->numBones = mdl->numAnimations = mdl->numMaterials = 0;
    mdl->numVertices = mdl->numEdges = mdl->numTriangles = mdl->numUVFixesVertices = 0;
}

void Dispose_Korvane_Mdl(kvnmdl* mdl) {
    if (!mdl) return;
    ReleaseModelContents(mdl);
    // mdl must come from new, as DescribeNativeModelFile makes it.
    delete mdl;
}
