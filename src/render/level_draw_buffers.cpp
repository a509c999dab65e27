// The level mesh's draw data, built when the mesh changes and drawn every
// frame through the culling result (see KVE_LevelDraw.h).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "models/KVE_Models.h"
#include "models/draw_material_state.h"
#include "render/KVE_LevelDraw.h"
#include "world/KVE_Mesh.h"
#include "world/tree_index.h"

namespace {

constexpr uint32_t kNotDrawn = UINT32_MAX;

// One level material's drawable triangles, in list order.
struct MaterialTriangles {
    std::vector<unsigned int> indices;     // three vertex numbers each
    std::vector<float> faceNormals;        // three each
    std::vector<float> uvs;                // six each
    std::vector<unsigned int> textures;    // the triangle's own texture
    // This frame: positions of the triangles to draw, and their indices when
    // only some are drawn.
    std::vector<uint32_t> shown;
    std::vector<unsigned int> shownIndices;

    unsigned int Count() const { return static_cast<unsigned int>(textures.size()); }
};

struct LevelDrawData {
    // What the data was built from.
    bool built = false;
    unsigned long treeGeneration = 0;
    const kvnmtrl* materialTable = nullptr;
    int materialCount = 0;
    SDL_GLContext context = nullptr;

    unsigned int vertexCount = 0;
    std::vector<float> positions;  // three per vertex, then kept for client arrays
    std::vector<float> normals;
    GLuint buffer = 0;  // positions then normals; 0 when there is no buffer

    std::vector<MaterialTriangles> materials;
    // Per slot of the tree's triangle table: the material of the triangle
    // held and its position there (kNotDrawn for a triangle not drawn).
    std::vector<uint32_t> slotMaterial;
    std::vector<uint32_t> slotPosition;
};

LevelDrawData gLevelDraw;

bool SameSource() {
    const LevelDrawData& d = gLevelDraw;
    return d.built && d.treeGeneration == TreeIndexGeneration() && d.materialTable == gMaterials &&
           d.materialCount == gNumMaterials && d.context == SDL_GL_GetCurrentContext();
}

void DropBuffer() {
    LevelDrawData& d = gLevelDraw;
    if (d.buffer && d.context && d.context == SDL_GL_GetCurrentContext()) glDeleteBuffers(1, &d.buffer);
    d.buffer = 0;
}

void Build() {
    LevelDrawData& d = gLevelDraw;
    DropBuffer();
    d = LevelDrawData{};
    d.built = true;
    d.treeGeneration = TreeIndexGeneration();
    d.materialTable = gMaterials;
    d.materialCount = gNumMaterials;
    d.context = SDL_GL_GetCurrentContext();

    // Vertices are numbered in list order, as the draw arrays number them.
    unsigned int n = 0;
    for (mesh_vert* v = baseMeshVert.next; v; v = v->next) v->index = n++;
    d.vertexCount = n;
    d.positions.reserve(size_t(n) * 3);
    d.normals.reserve(size_t(n) * 3);
    for (mesh_vert* v = baseMeshVert.next; v; v = v->next) {
        d.positions.insert(d.positions.end(), {v->pos.x, v->pos.y, v->pos.z});
        d.normals.insert(d.normals.end(), {v->vertexNormal.x, v->vertexNormal.y, v->vertexNormal.z});
    }
    if (n > 0 && d.context) {
        glGenBuffers(1, &d.buffer);
        if (d.buffer) {
            const size_t half = d.positions.size() * sizeof(float);
            glBindBuffer(GL_ARRAY_BUFFER, d.buffer);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(2 * half), nullptr, GL_STATIC_DRAW);
            glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(half), d.positions.data());
            glBufferSubData(GL_ARRAY_BUFFER, GLintptr(half), GLsizeiptr(half), d.normals.data());
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
    }

    // Each triangle's material and place there, by position in the list.
    if (gNumMaterials <= 0 || !gMaterials) return;
    d.materials.resize(size_t(gNumMaterials));
    std::vector<uint32_t> materialOf, positionOf;
    bool numbered = true;  // listOrder gives every triangle's position
    uint32_t order = 0;
    for (level_triangle* t = baseLT.next; t; t = t->next, ++order) {
        if (t->listOrder != order) numbered = false;
        // A material number beyond the table draws with the first material.
        if (t->roverudeMaterial < 0 || t->roverudeMaterial >= gNumMaterials) t->roverudeMaterial = 0;
        if (!t->visible || t->invisible) {
            materialOf.push_back(kNotDrawn);
            positionOf.push_back(kNotDrawn);
            continue;
        }
        MaterialTriangles& m = d.materials[size_t(t->roverudeMaterial)];
        materialOf.push_back(uint32_t(t->roverudeMaterial));
        positionOf.push_back(m.Count());
        for (int c = 0; c < 3; ++c) {
            m.indices.push_back(t->vertexPtrs[c] ? t->vertexPtrs[c]->index : 0);
            m.uvs.push_back(t->u[c]);
            m.uvs.push_back(t->v[c]);
        }
        m.faceNormals.insert(m.faceNormals.end(), {t->normal.x, t->normal.y, t->normal.z});
        m.textures.push_back(t->theTexture);
    }
    std::unordered_map<const level_triangle*, uint32_t> byPointer;
    if (!numbered) {
        order = 0;
        for (level_triangle* t = baseLT.next; t; t = t->next) byPointer[t] = order++;
    }
    // The same per slot of the tree's table, so that a box's triangles are
    // found without the list.
    if (!TreeIndexValid()) return;
    for (AABB* b = &boxTree; b; b = b->next) {
        level_triangle* const* first;
        int count;
        TreeBoxTriangles(b, &first, &count);
        if (count <= 0) continue;
        const size_t end = size_t(b->firstTrig) + size_t(count);
        if (d.slotMaterial.size() < end) {
            d.slotMaterial.resize(end, kNotDrawn);
            d.slotPosition.resize(end, kNotDrawn);
        }
        for (int i = 0; i < count; ++i) {
            const uint32_t k = numbered ? first[i]->listOrder : byPointer[first[i]];
            d.slotMaterial[size_t(b->firstTrig) + size_t(i)] = materialOf[k];
            d.slotPosition[size_t(b->firstTrig) + size_t(i)] = positionOf[k];
        }
    }
}

void EnsureBuilt() {
    if (!SameSource()) Build();
}

bool AnyShownTexture(const MaterialTriangles& m, bool all) {
    if (all) return std::any_of(m.textures.begin(), m.textures.end(), [](unsigned int t) { return t != 0; });
    for (uint32_t p : m.shown)
        if (m.textures[p]) return true;
    return false;
}

// Vertex arrays from the buffer (or the kept copies without one).
void PointAtVertices(bool inBuffer) {
    const LevelDrawData& d = gLevelDraw;
    if (inBuffer) {
        glBindBuffer(GL_ARRAY_BUFFER, d.buffer);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glNormalPointer(GL_FLOAT, 0, reinterpret_cast<const void*>(d.positions.size() * sizeof(float)));
    } else {
        glVertexPointer(3, GL_FLOAT, 0, d.positions.data());
        glNormalPointer(GL_FLOAT, 0, d.normals.data());
    }
}

// One material: all its triangles, or those listed in `shown`.
void DrawMaterial(const kvnmtrl& mat, MaterialTriangles& m, bool all) {
    if (!ApplyLevelMaterialState(mat)) return;
    const unsigned int count = all ? m.Count() : static_cast<unsigned int>(m.shown.size());
    if (gLevelDraw.vertexCount == 0 || count == 0) return;
    PointAtVertices(gLevelDraw.buffer != 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    if (mat.shadeModel == 1)
        glEnableClientState(GL_NORMAL_ARRAY);
    else
        glDisableClientState(GL_NORMAL_ARRAY);

    // Triangles with a texture of their own show it when the material has
    // none (see MaterialToRenderer).
    const bool own = !mat.mapType && AnyShownTexture(m, all);
    if (!mat.mapType && mat.shadeModel != 0 && !own) {
        const unsigned int* indices = m.indices.data();
        if (!all) {
            m.shownIndices.clear();
            for (uint32_t p : m.shown)
                m.shownIndices.insert(m.shownIndices.end(), &m.indices[3 * size_t(p)], &m.indices[3 * size_t(p) + 3]);
            indices = m.shownIndices.data();
        }
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(3 * count), GL_UNSIGNED_INT, indices);
        return;
    }
    for (unsigned int i = 0; i < count; ++i) {
        const size_t p = all ? i : m.shown[i];
        DrawLevelTriangle(mat, &m.indices[3 * p], &m.uvs[6 * p], &m.faceNormals[3 * p], own ? &m.textures[p] : nullptr);
    }
    if (own) glDisable(GL_TEXTURE_2D);
}

void DrawMaterials(bool all) {
    LevelDrawData& d = gLevelDraw;
    for (int k = 0; k < gNumMaterials; ++k) {
        if (size_t(k) >= d.materials.size()) continue;
        DrawMaterial(gMaterials[k], d.materials[size_t(k)], all);
    }
    if (d.buffer) glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Later stages find the vertex arrays where the level left them.
    if (d.vertexCount) PointAtVertices(false);
}

}  // namespace

void DrawLevelMeshInBoxes(const std::vector<AABB*>& boxes) {
    EnsureBuilt();
    LevelDrawData& d = gLevelDraw;
    for (MaterialTriangles& m : d.materials) m.shown.clear();
    for (const AABB* b : boxes) {
        if (b->numPolys <= 0) continue;
        const size_t first = size_t(b->firstTrig);
        const size_t end = first + size_t(b->numPolys);
        if (end > d.slotMaterial.size()) continue;
        for (size_t s = first; s < end; ++s) {
            const uint32_t mat = d.slotMaterial[s];
            if (mat != kNotDrawn) d.materials[mat].shown.push_back(d.slotPosition[s]);
        }
    }
    // List order within each material.
    for (MaterialTriangles& m : d.materials) std::sort(m.shown.begin(), m.shown.end());
    DrawMaterials(false);
}

void DrawWholeLevelMesh() {
    EnsureBuilt();
    DrawMaterials(true);
}

void ForgetLevelDrawData() {
    DropBuffer();
    gLevelDraw = LevelDrawData{};
}

namespace {
KVE_ResetRegistration gResetLevelDraw(ForgetLevelDrawData);
}  // namespace
