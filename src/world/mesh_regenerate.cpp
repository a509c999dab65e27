// Rebuilding the derived data of the level mesh: vertex normals, the draw
// arrays of the vertices and of every level material, and the box tree.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "models/KVE_Models.h"
#include "world/KVE_Mesh.h"

namespace {
// Each triangle adds its normal to its corners (a corner listed twice adds
// it once).
void AddNormalToCorners(const level_triangle* t) {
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

// Whether MeshListToArray puts a triangle into its material's arrays.
bool DrawnFromArrays(const level_triangle* t) { return t->marked && t->visible && !t->invisible; }
// A material number beyond the table is folded into 0.
void FoldMaterial(level_triangle* t) {
    if (t->roverudeMaterial < 0 || t->roverudeMaterial >= gNumMaterials) t->roverudeMaterial = 0;
}
}  // namespace

void MakeMeshVertexNormals() {
    // One pass over the triangles instead of one per vertex.
    for (mesh_vert* v = baseMeshVert.next; v; v = v->next) {
        v->collPos = v->pos;
        v->vertexNormal = vector_type{0, 0, 0};
    }
    for (level_triangle* t = baseLT.next; t; t = t->next) AddNormalToCorners(t);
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

namespace {
bool ResizeVertexArrays(unsigned int n) {
    if (!Resize(&gMeshVertexArray, size_t(n) * 3) || !Resize(&gMeshVertexNormalArray, size_t(n) * 3)) {
        gNumVertices = 0;
        return false;
    }
    return true;
}

// Positions and normals into the vertex arrays (the normals normalised
// first when asked).
void CopyVertexArrays(bool normalize) {
    unsigned int i = 0;
    for (mesh_vert* v = baseMeshVert.next; v; v = v->next, ++i) {
        if (normalize) Normalize(&v->vertexNormal);
        gMeshVertexArray[i * 3] = v->pos.x;
        gMeshVertexArray[i * 3 + 1] = v->pos.y;
        gMeshVertexArray[i * 3 + 2] = v->pos.z;
        gMeshVertexNormalArray[i * 3] = v->vertexNormal.x;
        gMeshVertexNormalArray[i * 3 + 1] = v->vertexNormal.y;
        gMeshVertexNormalArray[i * 3 + 2] = v->vertexNormal.z;
    }
}

void SizeMaterialArrays() {
    for (int m = 0; m < gNumMaterials; ++m) {
        kvnmtrl& mat = gMaterials[m];
        size_t count = mat.numTriangles;
        if (!Resize(&mat.indices, count * 3) || !Resize(&mat.faceNormals, count * 3) ||
            !Resize(&mat.UVs, count * 6) || !Resize(&mat.triangleTextures, count)) {
            mat.numTriangles = 0;
        }
    }
}

// Puts a triangle into its material's arrays at the next free place
// (`filled` per material: the places taken so far).
void FillTriangle(const level_triangle* t, std::vector<unsigned int>& filled) {
    kvnmtrl& mat = gMaterials[t->roverudeMaterial];
    unsigned int& k = filled[size_t(t->roverudeMaterial)];
    if (k >= mat.numTriangles) return;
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

// Fills the material arrays in list order with the triangles drawn from them.
void FillMaterialArrays() {
    std::vector<unsigned int> filled(size_t(gNumMaterials), 0);
    for (level_triangle* t = baseLT.next; t; t = t->next)
        if (DrawnFromArrays(t)) FillTriangle(t, filled);
}
}  // namespace

void MeshListToArray() {
    unsigned int n = 0;
    for (mesh_vert* v = baseMeshVert.next; v; v = v->next) v->index = n++;
    gNumVertices = n;
    if (!ResizeVertexArrays(n)) return;
    CopyVertexArrays(false);
    if (!gMaterials || gNumMaterials <= 0) return;

    // Count per material, then fill in list order.
    for (int m = 0; m < gNumMaterials; ++m) gMaterials[m].numTriangles = 0;
    for (level_triangle* t = baseLT.next; t; t = t->next) {
        FoldMaterial(t);
        if (DrawnFromArrays(t)) gMaterials[t->roverudeMaterial].numTriangles++;
    }
    SizeMaterialArrays();
    FillMaterialArrays();
}

namespace {
// The per-triangle work of the normals and of the material arrays, done in
// the box tree's passes over the list: the normals and the material count
// in its first walk, the arrays filled as the tree writes the triangles'
// boxes (after the tree's scratch memory is given back).
class SharedWalk : public TreeWalkGuest {
public:
    explicit SharedWalk(bool materials) : materials_(materials) {}

    void Before(level_triangle* t) override {
        AddNormalToCorners(t);
        if (!materials_) return;
        FoldMaterial(t);
        // The tree clears `marked` next: what the arrays need of it is kept.
        const bool d = DrawnFromArrays(t);
        if (d) gMaterials[t->roverudeMaterial].numTriangles++;
        drawn_.push_back(d ? 1 : 0);
    }
    void SplitsDone() override {
        if (!materials_) return;
        SizeMaterialArrays();
        filled_.assign(size_t(gNumMaterials), 0);
    }
    void Settled(level_triangle* t, size_t i) override {
        if (materials_ && i < drawn_.size() && drawn_[i]) FillTriangle(t, filled_);
    }

private:
    bool materials_;
    std::vector<unsigned char> drawn_;  // per triangle in list order
    std::vector<unsigned int> filled_;  // per material: places taken
};
}  // namespace

void GenerateLevelFromMesh() {
    // MakeMeshVertexNormals, MeshListToArray and BuildBoxTree with their
    // results, in fewer walks of the lists: a large level's records are read
    // from memory once for the three where the steps allow it.
    unsigned int n = 0;
    for (mesh_vert* v = baseMeshVert.next; v; v = v->next) {
        v->collPos = v->pos;
        v->vertexNormal = vector_type{0, 0, 0};
        v->index = n++;
    }
    gNumVertices = n;
    const bool materials = gMaterials && gNumMaterials > 0;
    if (materials)
        for (int m = 0; m < gNumMaterials; ++m) gMaterials[m].numTriangles = 0;
    SharedWalk walk(materials);
    BuildBoxTreeAlongside(&walk);
    // The vertex arrays are taken after the tree's scratch arrays are given
    // back: a large level never holds both.
    if (!ResizeVertexArrays(n)) {
        for (mesh_vert* v = baseMeshVert.next; v; v = v->next) Normalize(&v->vertexNormal);
        // Without vertex arrays the material arrays name nothing to draw.
        if (materials)
            for (int m = 0; m < gNumMaterials; ++m) gMaterials[m].numTriangles = 0;
        return;
    }
    CopyVertexArrays(true);
}
