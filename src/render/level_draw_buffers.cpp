// The level mesh's draw data, built when the mesh changes and drawn every
// frame through the culling result (see KVE_LevelDraw.h).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "models/KVE_Models.h"
#include "models/draw_material_state.h"
#include "render/KVE_LevelDraw.h"
#include "world/KVE_Mesh.h"
#include "world/tree_index.h"

namespace {

constexpr uint32_t kNotDrawn = UINT32_MAX;
// Tree boxes holding more triangles than this (the large upper boxes keep
// every triangle that straddles their split) are drawn in pieces of that
// many triangles, and a piece wholly outside the view is not handed to GL.
constexpr int kPieceTriangles = 16;

// The corner streams: every drawable triangle as three corners of its own,
// material after material and in list order within a material, so that any
// run of a material's triangles is one range of corners.
enum CornerStream { kCornerPosition, kCornerVertexNormal, kCornerFaceNormal, kCornerTexCoord, kCornerStreams };
constexpr int kStreamFloats[kCornerStreams] = {3, 3, 3, 2};

// One level material's drawable triangles, in list order.
struct MaterialTriangles {
    uint32_t first = 0;                    // its first triangle in the corner streams
    std::vector<unsigned int> indices;     // three vertex numbers each
    std::vector<float> faceNormals;        // three each
    std::vector<float> uvs;                // six each
    std::vector<unsigned int> textures;    // the triangle's own texture
    bool anyTexture = false;               // some triangle has one
    // This frame: positions of the triangles to draw, and their indices when
    // only some are drawn.
    std::vector<uint32_t> shown;
    std::vector<unsigned int> shownIndices;
    // This frame: the last marked triangle, and the last marked one with a
    // texture of its own (kNotDrawn for none), whether drawn or left out as
    // lying outside the view: drawing leaves the GL state they leave.
    uint32_t lastMarked = kNotDrawn;
    uint32_t lastTextured = kNotDrawn;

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

    // The corner streams in one buffer, one stream after the other; kept in
    // client arrays only when there is no buffer.
    GLuint cornerBuffer = 0;
    size_t cornerOffset[kCornerStreams] = {};  // bytes into the buffer
    std::vector<float> corners[kCornerStreams];

    std::vector<MaterialTriangles> materials;
    // Per slot of the tree's triangle table: the material of the triangle
    // held and its position there (kNotDrawn for a triangle not drawn).
    std::vector<uint32_t> slotMaterial;
    std::vector<uint32_t> slotPosition;
    // The pieces of the large boxes in slot order: the bounds of a run of
    // slots.
    struct Piece {
        vector_type min, max;
        uint32_t begin, end;
    };
    std::vector<Piece> pieces;

    // The boxes and view the materials' `shown` lists were gathered from;
    // a frame through the same boxes and view draws the same lists.
    std::vector<const AABB*> shownBoxes;
    float shownPlanes[6][4] = {};
    bool shownLeftOut = false;
    bool shownValid = false;

    // Triangles handed to GL by the last draw.
    unsigned long submitted = 0;

    // Scratch of one draw: first corners and corner counts of the runs.
    std::vector<GLint> runFirst;
    std::vector<GLsizei> runCount;
};

LevelDrawData gLevelDraw;

bool SameSource() {
    const LevelDrawData& d = gLevelDraw;
    return d.built && d.treeGeneration == TreeIndexGeneration() && d.materialTable == gMaterials &&
           d.materialCount == gNumMaterials && d.context == SDL_GL_GetCurrentContext();
}

void DropBuffer() {
    LevelDrawData& d = gLevelDraw;
    if (d.context && d.context == SDL_GL_GetCurrentContext()) {
        if (d.buffer) glDeleteBuffers(1, &d.buffer);
        if (d.cornerBuffer) glDeleteBuffers(1, &d.cornerBuffer);
    }
    d.buffer = 0;
    d.cornerBuffer = 0;
}

// One stream of every material's corners, appended to `out`.
void FillCornerStream(int stream, std::vector<float>* out) {
    const LevelDrawData& d = gLevelDraw;
    for (const MaterialTriangles& m : d.materials) {
        for (size_t c = 0; c < m.indices.size(); ++c) {
            const size_t v = 3 * size_t(m.indices[c]);
            switch (stream) {
                case kCornerPosition:
                    out->insert(out->end(), &d.positions[v], &d.positions[v] + 3);
                    break;
                case kCornerVertexNormal:
                    out->insert(out->end(), &d.normals[v], &d.normals[v] + 3);
                    break;
                case kCornerFaceNormal:
                    out->insert(out->end(), &m.faceNormals[3 * (c / 3)], &m.faceNormals[3 * (c / 3)] + 3);
                    break;
                default:
                    out->insert(out->end(), &m.uvs[2 * c], &m.uvs[2 * c] + 2);
                    break;
            }
        }
    }
}

void BuildCorners() {
    LevelDrawData& d = gLevelDraw;
    size_t triangles = 0;
    for (MaterialTriangles& m : d.materials) {
        m.first = uint32_t(triangles);
        triangles += m.Count();
    }
    if (triangles == 0 || d.vertexCount == 0) return;
    size_t bytes = 0;
    for (int s = 0; s < kCornerStreams; ++s) {
        d.cornerOffset[s] = bytes;
        bytes += 3 * triangles * size_t(kStreamFloats[s]) * sizeof(float);
    }
    if (d.context) glGenBuffers(1, &d.cornerBuffer);
    if (!d.cornerBuffer) {
        for (int s = 0; s < kCornerStreams; ++s) {
            d.corners[s].reserve(3 * triangles * size_t(kStreamFloats[s]));
            FillCornerStream(s, &d.corners[s]);
        }
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, d.cornerBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), nullptr, GL_STATIC_DRAW);
    // One stream at a time, so that only one is ever held twice.
    std::vector<float> stream;
    for (int s = 0; s < kCornerStreams; ++s) {
        stream.clear();
        stream.reserve(3 * triangles * size_t(kStreamFloats[s]));
        FillCornerStream(s, &stream);
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(d.cornerOffset[s]), GLsizeiptr(stream.size() * sizeof(float)),
                        stream.data());
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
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
            // A corner that is no vertex of the list reads the first vertex.
            const unsigned int index = t->vertexPtrs[c] ? t->vertexPtrs[c]->index : 0;
            m.indices.push_back(index < n ? index : 0);
            m.uvs.push_back(t->u[c]);
            m.uvs.push_back(t->v[c]);
        }
        m.faceNormals.insert(m.faceNormals.end(), {t->normal.x, t->normal.y, t->normal.z});
        m.textures.push_back(t->theTexture);
        if (t->theTexture) m.anyTexture = true;
    }
    BuildCorners();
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
        if (count <= kPieceTriangles) continue;
        for (int i = 0; i < count; i += kPieceTriangles) {
            const int j = std::min(count, i + kPieceTriangles);
            LevelDrawData::Piece piece{first[i]->boundingBox.min, first[i]->boundingBox.max,
                                       uint32_t(b->firstTrig + i), uint32_t(b->firstTrig + j)};
            for (int k = i + 1; k < j; ++k) {
                const AABB& t = first[k]->boundingBox;
                piece.min = vector_type{std::min(piece.min.x, t.min.x), std::min(piece.min.y, t.min.y),
                                        std::min(piece.min.z, t.min.z)};
                piece.max = vector_type{std::max(piece.max.x, t.max.x), std::max(piece.max.y, t.max.y),
                                        std::max(piece.max.z, t.max.z)};
            }
            d.pieces.push_back(piece);
        }
    }
    // Boxes are visited in chain order, not slot order.
    std::sort(d.pieces.begin(), d.pieces.end(),
              [](const LevelDrawData::Piece& a, const LevelDrawData::Piece& b) { return a.begin < b.begin; });
}

// Whether the box [min, max] lies wholly outside one plane of the view, with
// room to spare for the rounding of GL's own clipping: nothing of it can
// reach the picture.
bool WhollyOutsideView(const vector_type& min, const vector_type& max) {
    for (const float* p : planeEqs) {
        const float x = p[0] >= 0 ? max.x : min.x;
        const float y = p[1] >= 0 ? max.y : min.y;
        const float z = p[2] >= 0 ? max.z : min.z;
        const float nearest = p[0] * x + p[1] * y + p[2] * z + p[3];
        const float scale = std::fabs(p[0]) * std::max(std::fabs(min.x), std::fabs(max.x)) +
                            std::fabs(p[1]) * std::max(std::fabs(min.y), std::fabs(max.y)) +
                            std::fabs(p[2]) * std::max(std::fabs(min.z), std::fabs(max.z)) + std::fabs(p[3]);
        if (nearest < -1e-3f * scale) return true;
    }
    return false;
}

void EnsureBuilt() {
    if (!SameSource()) Build();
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

// Position, normal and texture-coordinate arrays from the corner streams;
// the normals are the vertex normals or the face normals.
void PointAtCorners(bool faceNormals) {
    const LevelDrawData& d = gLevelDraw;
    const int normals = faceNormals ? kCornerFaceNormal : kCornerVertexNormal;
    auto at = [&](int s) -> const void* {
        if (d.cornerBuffer) return reinterpret_cast<const void*>(d.cornerOffset[s]);
        return d.corners[s].data();
    };
    glBindBuffer(GL_ARRAY_BUFFER, d.cornerBuffer);
    glVertexPointer(3, GL_FLOAT, 0, at(kCornerPosition));
    glNormalPointer(GL_FLOAT, 0, at(normals));
    glTexCoordPointer(2, GL_FLOAT, 0, at(kCornerTexCoord));
}

// The triangles at the given positions of a material (ascending), as runs
// of consecutive corners in one call.
void DrawCornerRuns(const MaterialTriangles& m, const uint32_t* positions, size_t n) {
    LevelDrawData& d = gLevelDraw;
    d.runFirst.clear();
    d.runCount.clear();
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && positions[j] == positions[j - 1] + 1) ++j;
        d.runFirst.push_back(GLint(3 * (size_t(m.first) + positions[i])));
        d.runCount.push_back(GLsizei(3 * (j - i)));
        i = j;
    }
    if (d.runFirst.size() == 1)
        glDrawArrays(GL_TRIANGLES, d.runFirst[0], d.runCount[0]);
    else if (!d.runFirst.empty())
        glMultiDrawArrays(GL_TRIANGLES, d.runFirst.data(), d.runCount.data(), GLsizei(d.runFirst.size()));
}

// The triangles listed in `shown` given with their own corners: texture
// coordinates and flat normals per corner, and with `own` each triangle's
// own texture. Leaves the current normal, texture coordinate and texture as
// giving every marked triangle corner by corner leaves them.
void DrawThroughCorners(const kvnmtrl& mat, const MaterialTriangles& m, bool own) {
    const LevelDrawData& d = gLevelDraw;
    PointAtCorners(mat.shadeModel == 0);
    // Flat shading takes the face normal, smooth shading the vertex normals;
    // any other value draws with the current normal.
    if (mat.shadeModel <= 1)
        glEnableClientState(GL_NORMAL_ARRAY);
    else
        glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    const uint32_t* p = m.shown.data();
    const size_t n = m.shown.size();
    if (!own) {
        DrawCornerRuns(m, p, n);
    } else {
        for (size_t i = 0; i < n;) {
            const unsigned int texture = m.textures[p[i]];
            size_t j = i + 1;
            while (j < n && m.textures[p[j]] == texture) ++j;
            if (texture) {
                glEnable(GL_TEXTURE_2D);
                glBindTexture(GL_TEXTURE_2D, texture);
            } else {
                glDisable(GL_TEXTURE_2D);
            }
            DrawCornerRuns(m, p + i, j - i);
            i = j;
        }
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (own) glBindTexture(GL_TEXTURE_2D, m.textures[m.lastTextured]);
    const size_t last = m.lastMarked;
    if (mat.shadeModel == 0)
        glNormal3fv(&m.faceNormals[3 * last]);
    else if (mat.shadeModel == 1)
        glNormal3fv(&d.normals[3 * size_t(m.indices[3 * last + 2])]);
    glTexCoord2fv(&m.uvs[6 * last + 4]);
}

// One material: all its triangles, or those listed in `shown`.
void DrawMaterial(const kvnmtrl& mat, MaterialTriangles& m, bool all) {
    if (!ApplyLevelMaterialState(mat)) return;
    if (all) {
        m.shown.resize(m.Count());
        for (uint32_t p = 0; p < m.Count(); ++p) m.shown[p] = p;
        m.lastMarked = m.Count() ? m.Count() - 1 : kNotDrawn;
        m.lastTextured = kNotDrawn;
        for (uint32_t p = m.Count(); m.anyTexture && p-- > 0;) {
            if (m.textures[p]) {
                m.lastTextured = p;
                break;
            }
        }
    }
    if (gLevelDraw.vertexCount == 0 || m.lastMarked == kNotDrawn) return;
    gLevelDraw.submitted += m.shown.size();
    glEnableClientState(GL_VERTEX_ARRAY);

    // Triangles with a texture of their own show it when the material has
    // none (see MaterialToRenderer).
    const bool own = !mat.mapType && m.lastTextured != kNotDrawn;
    if (!mat.mapType && mat.shadeModel != 0 && !own) {
        PointAtVertices(gLevelDraw.buffer != 0);
        if (mat.shadeModel == 1)
            glEnableClientState(GL_NORMAL_ARRAY);
        else
            glDisableClientState(GL_NORMAL_ARRAY);
        m.shownIndices.clear();
        for (uint32_t p : m.shown)
            m.shownIndices.insert(m.shownIndices.end(), &m.indices[3 * size_t(p)], &m.indices[3 * size_t(p) + 3]);
        if (!m.shownIndices.empty())
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m.shownIndices.size()), GL_UNSIGNED_INT,
                           m.shownIndices.data());
        return;
    }
    DrawThroughCorners(mat, m, own);
    if (own) glDisable(GL_TEXTURE_2D);
}

void DrawMaterials(bool all) {
    LevelDrawData& d = gLevelDraw;
    d.submitted = 0;
    for (int k = 0; k < gNumMaterials; ++k) {
        if (size_t(k) >= d.materials.size()) continue;
        DrawMaterial(gMaterials[k], d.materials[size_t(k)], all);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Later stages find the vertex arrays where the level left them.
    if (d.vertexCount) PointAtVertices(false);
}

}  // namespace

void DrawLevelMeshInBoxes(const std::vector<AABB*>& boxes) {
    EnsureBuilt();
    LevelDrawData& d = gLevelDraw;
    // Lines drawn wider than a pixel may reach into the picture from just
    // outside it, so pieces are left out only while every material fills.
    bool leaveOut = true;
    for (int k = 0; k < gNumMaterials; ++k)
        if (gMaterials[k].wireSize > 0.0f) leaveOut = false;
    if (d.shownValid && d.shownLeftOut == leaveOut &&
        (!leaveOut || std::memcmp(d.shownPlanes, planeEqs, sizeof planeEqs) == 0) &&
        std::equal(boxes.begin(), boxes.end(), d.shownBoxes.begin(), d.shownBoxes.end())) {
        DrawMaterials(false);
        return;
    }
    d.shownBoxes.assign(boxes.begin(), boxes.end());
    std::memcpy(d.shownPlanes, planeEqs, sizeof planeEqs);
    d.shownLeftOut = leaveOut;
    d.shownValid = true;
    for (MaterialTriangles& m : d.materials) {
        m.shown.clear();
        m.lastMarked = kNotDrawn;
        m.lastTextured = kNotDrawn;
    }
    auto later = [](uint32_t last, uint32_t p) { return last == kNotDrawn || p > last; };
    auto gather = [&](size_t begin, size_t end, bool draw) {
        for (size_t s = begin; s < end; ++s) {
            const uint32_t mat = d.slotMaterial[s];
            if (mat == kNotDrawn) continue;
            MaterialTriangles& m = d.materials[mat];
            const uint32_t p = d.slotPosition[s];
            if (later(m.lastMarked, p)) m.lastMarked = p;
            if (m.textures[p] && later(m.lastTextured, p)) m.lastTextured = p;
            if (draw) m.shown.push_back(p);
        }
    };
    for (const AABB* b : boxes) {
        if (b->numPolys <= 0) continue;
        const size_t first = size_t(b->firstTrig);
        const size_t end = first + size_t(b->numPolys);
        if (end > d.slotMaterial.size()) continue;
        if (!leaveOut || b->numPolys <= kPieceTriangles) {
            gather(first, end, true);
            continue;
        }
        auto piece = std::lower_bound(d.pieces.begin(), d.pieces.end(), first,
                                      [](const LevelDrawData::Piece& q, size_t s) { return q.begin < s; });
        size_t at = first;
        for (; piece != d.pieces.end() && piece->begin < end; ++piece) {
            gather(at, piece->begin, true);  // none, unless the pieces miss slots
            gather(piece->begin, piece->end, !WhollyOutsideView(piece->min, piece->max));
            at = piece->end;
        }
        gather(at, end, true);
    }
    // List order within each material.
    for (MaterialTriangles& m : d.materials) std::sort(m.shown.begin(), m.shown.end());
    DrawMaterials(false);
}

void DrawWholeLevelMesh() {
    EnsureBuilt();
    gLevelDraw.shownValid = false;
    DrawMaterials(true);
}

unsigned long LevelTrianglesSubmitted() { return gLevelDraw.submitted; }

void ForgetLevelDrawData() {
    DropBuffer();
    gLevelDraw = LevelDrawData{};
}

namespace {
KVE_ResetRegistration gResetLevelDraw(ForgetLevelDrawData);
}  // namespace
