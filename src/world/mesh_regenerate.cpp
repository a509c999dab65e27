// Rebuilding the derived data of the level mesh: vertex normals, the draw
// arrays of the vertices and of every level material, and the box tree.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "models/KVE_Models.h"
#include "world/KVE_Mesh.h"

void GenerateLevelFromMesh() {
    MakeMeshVertexNormals();
    MeshListToArray();
    BuildBoxTree();
}

void MakeMeshVertexNormals() {
    // One pass over the triangles instead of one per vertex: each triangle adds
    // its normal to its corners (a corner listed twice adds it once).
    for (mesh_vert* v = baseMeshVert.next; v; v = v->next) {
        v->collPos = v->pos;
        v->vertexNormal = vector_type{0, 0, 0};
    }
    for (level_triangle* t = baseLT.next; t; t = t->next) {
        for (int c = 0; c < 3; ++c) {
            mesh_vert* v = t->vertexPtrs[c];
            if (!v) continue;
            bool seen = false;
            for (int k = 0; k < c; ++k)
                if (t->vertexPtrs[k] == v) seen = true;
            if (seen) continue;
            v->vertexNormal.x += t->normal.x;
            v->vertexNormal.y += t->normal.y;
            v->vertexNormal.z += t->normal.z;
        }
    }
    for (mesh_vert* v = baseMeshVert.next; v; v = v->next) Normalize(&v->vertexNormal);
}

namespace {
template <typename T>
bool Resize(T** array, size_t count) {
    if (count == 0) {
        std::free(*array);
        *array = nullptr;
        return true;
    }
    void* p = std::realloc(*array, count * sizeof(T));
    if (!p) return false;
    *array = static_cast<T*>(p);
    return true;
}
}  // namespace

void MeshListToArray() {
    unsigned int n = 0;
    for (mesh_vert* v = baseMeshVert.next; v; v = v->next) v->index = n++;
    gNumVertices = n;
    if (!Resize(&gMeshVertexArray, size_t(n) * 3) || !Resize(&gMeshVertexNormalArray, size_t(n) * 3)) {
        gNumVertices = 0;
        return;
    }
    unsigned int i = 0;
    for (mesh_vert* v = baseMeshVert.next; v; v = v->next, ++i) {
        gMeshVertexArray[i * 3] = v->pos.x;
        gMeshVertexArray[i * 3 + 1] = v->pos.y;
        gMeshVertexArray[i * 3 + 2] = v->pos.z;
        gMeshVertexNormalArray[i * 3] = v->vertexNormal.x;
        gMeshVertexNormalArray[i * 3 + 1] = v->vertexNormal.y;
        gMeshVertexNormalArray[i * 3 + 2] = v->vertexNormal.z;
    }
    if (!gMaterials || gNumMaterials <= 0) return;

    // Count per material, then fill in list order.
    for (int m = 0; m < gNumMaterials; ++m) gMaterials[m].numTriangles = 0;
    for (level_triangle* t = baseLT.next; t; t = t->next) {
        if (t->roverudeMaterial < 0 || t->roverudeMaterial >= gNumMaterials) t->roverudeMaterial = 0;
        if (t->marked && t->visible && !t->invisible) gMaterials[t->roverudeMaterial].numTriangles++;
    }
    for (int m = 0; m < gNumMaterials; ++m) {
        kvnmtrl& mat = gMaterials[m];
        size_t count = mat.numTriangles;
        if (!Resize(&mat.indices, count * 3) || !Resize(&mat.faceNormals, count * 3) ||
            !Resize(&mat.UVs, count * 6) || !Resize(&mat.triangleTextures, count)) {
            mat.numTriangles = 0;
        }
    }
    std::vector<unsigned int> filled(size_t(gNumMaterials), 0);
    for (level_triangle* t = baseLT.next; t; t = t->next) {
        if (!(t->marked && t->visible && !t->invisible)) continue;
        kvnmtrl& mat = gMaterials[t->roverudeMaterial];
        unsigned int& k = filled[size_t(t->roverudeMaterial)];
        if (k >= mat.numTriangles) continue;
        for (int c = 0; c < 3; ++c) {
            mat.indices[k * 3 + c] = t->vertexPtrs[c] ? t->vertexPtrs[c]->index : 0;
            mat.UVs[k * 6 + c * 2] = t->u[c];
            mat.UVs[k * 6 + c * 2 + 1] = t->v[c];
        }
        mat.faceNormals[k * 3] = t->normal.x;
        mat.faceNormals[k * 3 + 1] = t->normal.y;
        mat.faceNormals[k * 3 + 2] = t->normal.z;
        mat.triangleTextures[k] = t->theTexture;
        ++k;
    }
}
