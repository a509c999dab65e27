// Many posed models drawn in few GL calls: see KVE_ModelBatch.h.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>

#include "models/draw_material_state.h"
#include "render/KVE_ModelBatch.h"
#include "script/KVE_Scripts.h"
#include "world/KVE_Objects.h"
#include "world/object_prefetch.h"

namespace {

// Floats per corner: position, normal, u, v; without u and v for a run that
// is not textured.
constexpr size_t kCornerFloats = 8;
constexpr size_t kPlainCornerFloats = 6;
// The batch goes to GL when full: 4096 triangles, at most 384 KiB, kept in
// cache.
constexpr size_t kBatchTriangles = 4096;
constexpr size_t kBatchFloats = 3 * kBatchTriangles * kCornerFloats;

// The start of an array that drawing reads from its beginning: the first
// lines only, since the processor's own prefetching follows a long run.
void FetchStart(const void* p, size_t bytes) { KVE_PrefetchRange(p, bytes < 1024 ? bytes : 1024); }

// The bytes at the start of a model record that posing and placing use:
// nine lines.
constexpr size_t kModelFrameBytes = offsetof(kvnmdl, planes) + sizeof(kvnmdl::planes);
static_assert(kModelFrameBytes <= 9 * 64, "the per-frame fields of a model record spread over more lines");

// Sine and cosine of an angle in degrees, worked out as glRotatef does.
void SinCos(float degrees, float* s, float* c) {
    const double r = static_cast<double>(degrees) * M_PI / 180.0;
    *s = static_cast<float>(std::sin(r));
    *c = static_cast<float>(std::cos(r));
}

// a * b for 3 x 3 matrices stored row by row.
void Multiply3(const float a[9], const float b[9], float out[9]) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
}

// The object's turn as Draw_Korvane_Mdl applies it: yang about y, then zang
// about z, then xang about x (the vertex meets x first).
void ObjectRotation(float xang, float yang, float zang, float rot[9]) {
    float sy, cy, sz, cz, sx, cx;
    SinCos(yang, &sy, &cy);
    SinCos(zang, &sz, &cz);
    SinCos(xang, &sx, &cx);
    const float ry[9] = {cy, 0, sy, 0, 1, 0, -sy, 0, cy};
    const float rz[9] = {cz, -sz, 0, sz, cz, 0, 0, 0, 1};
    const float rx[9] = {1, 0, 0, 0, cx, -sx, 0, sx, cx};
    float yz[9];
    Multiply3(ry, rz, yz);
    Multiply3(yz, rx, rot);
}

inline void Turn(const float rot[9], const float* v, float* out) {
    out[0] = rot[0] * v[0] + rot[1] * v[1] + rot[2] * v[2];
    out[1] = rot[3] * v[0] + rot[4] * v[1] + rot[5] * v[2];
    out[2] = rot[6] * v[0] + rot[7] * v[1] + rot[8] * v[2];
}

// True when a material of the model draws with the vertex normals.
bool HasSmoothMaterial(const kvnmdl* mdl) {
    if (!mdl->materials) return false;
    for (unsigned int m = 0; m < mdl->numMaterials; ++m)
        if (mdl->materials[m].shadeModel == 1) return true;
    return false;
}

}  // namespace

ModelDrawBatch::RunState ModelDrawBatch::StateOf(const kvnmtrl& mat, bool lux) {
    RunState s{};
    s.shininess = mat.matShininess;
    std::memcpy(s.specular, mat.matSpecular, sizeof s.specular);
    std::memcpy(s.diffuse, mat.matDiffuse, sizeof s.diffuse);
    std::memcpy(s.ambient, mat.matAmbient, sizeof s.ambient);
    MaterialEmission(mat, s.emission);
    const float white[4] = {1, 1, 1, 1}, own[4] = {mat.red, mat.green, mat.blue, mat.alpha};
    std::memcpy(s.colour, lux ? own : white, sizeof s.colour);
    s.wireSize = mat.wireSize > 0.0f ? mat.wireSize : 0.0f;
    s.textured = MaterialIsTextured(mat) ? 1 : 0;
    s.texture = s.textured ? mat.materialTexture : 0;
    s.blend = mat.transparencyMode == 1 ? 1 : 0;
    s.lux = lux ? 1 : 0;
    return s;
}

// Ends the running batch and sets GL for a run of the given material, with
// the calls Draw_Korvane_Mdl makes for it.
void ModelDrawBatch::Begin(const kvnmtrl& mat, const RunState& state) {
    Flush();
    if (state.lux)
        glDisable(GL_LIGHTING);
    else
        glEnable(GL_LIGHTING);
    glColor4fv(state.colour);
    ApplyMaterialColours(mat);
    ApplyModelMaterialFill(mat);
    ApplyMaterialBlending(mat);
    if (state.textured) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, state.texture);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    state_ = state;
    inRun_ = true;
}

void ModelDrawBatch::Flush() {
    if (used_ == 0) return;
    const float* b = corners_.data();
    const size_t floats = state_.textured ? kCornerFloats : kPlainCornerFloats;
    const GLsizei stride = static_cast<GLsizei>(floats * sizeof(float));
    glVertexPointer(3, GL_FLOAT, stride, b);
    glNormalPointer(GL_FLOAT, stride, b + 3);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    if (state_.textured) {
        glTexCoordPointer(2, GL_FLOAT, stride, b + 6);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    } else {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(used_ / floats));
    used_ = 0;
    ++drawCalls_;
}

void ModelDrawBatch::AppendMaterial(const kvnmdl* mdl, const kvnmtrl& mat) {
    const bool smooth = mat.shadeModel == 1;
    if (!mat.indices || (!smooth && !mat.faceNormals)) return;
    const bool textured = state_.textured != 0;
    const size_t stride = textured ? kCornerFloats : kPlainCornerFloats;
    const unsigned long slots = static_cast<unsigned long>(mdl->numVertices) + mdl->numUVFixesVertices;
    if (corners_.size() < kBatchFloats) corners_.resize(kBatchFloats);
    const float* placed = placed_.data();
    const float* normals = normals_.data();
    for (unsigned int t = 0; t < mat.numTriangles; ++t) {
        const unsigned int* idx = &mat.indices[3 * t];
        // A slot beyond the posed arrays has no place to draw.
        if (idx[0] >= slots || idx[1] >= slots || idx[2] >= slots) continue;
        if (!smooth) {
            // Flat triangles are given one by one with their face normal,
            // which stays the current normal, as does a textured corner's
            // texture coordinate.
            std::memcpy(lastNormal_, &mat.faceNormals[3 * t], sizeof lastNormal_);
            setNormal_ = true;
            if (textured) {
                lastTexCoord_[0] = mat.UVs[2 * idx[2]];
                lastTexCoord_[1] = mat.UVs[2 * idx[2] + 1];
                setTexCoord_ = true;
            }
        }
        if (cullBack_ && FacesAway(&clip_[3 * idx[0]], &clip_[3 * idx[1]], &clip_[3 * idx[2]])) continue;
        if (used_ + 3 * stride > 3 * kBatchTriangles * stride) Flush();
        float faceNormal[3];
        if (!smooth) Turn(turn_, &mat.faceNormals[3 * t], faceNormal);
        float* out = &corners_[used_];
        for (int c = 0; c < 3; ++c, out += stride) {
            const unsigned int i = idx[c];
            std::memcpy(out, &placed[3 * i], 3 * sizeof(float));
            std::memcpy(out + 3, smooth ? &normals[3 * i] : faceNormal, 3 * sizeof(float));
            if (textured) {
                out[6] = mat.UVs[2 * i];
                out[7] = mat.UVs[2 * i + 1];
            }
        }
        used_ += 3 * stride;
    }
}

void ModelDrawBatch::Draw(kvnmdl* mdl, float xpos, float ypos, float zpos, float xang, float yang, float zang,
                          int dontDraw) {
    if (!mdl || dontDraw) return;
    if (!walking_) StartWalk();
    // Each model is placed one call later, so that the arrays its records
    // name, asked for now, are there by then.
    FetchLast(mdl);
    if (pending_) DrawPlaced(*pending_);
    pending_ = Placed{mdl, xpos, ypos, zpos, xang, yang, zang};
}

// The last step of what the walk asks for ahead: the arrays named by the
// model's bone and material records, and the vertex normals when a
// material draws with them.
void ModelDrawBatch::FetchLast(const kvnmdl* mdl) {
    if (mdl->bones)
        for (unsigned int b = 0; b <= mdl->numBones && b < 4; ++b)
            FetchStart(mdl->bones[b].indices, sizeof(unsigned int) * mdl->bones[b].numIndices);
    if (!mdl->materials) return;
    for (unsigned int m = 0; m < mdl->numMaterials && m < 4; ++m) {
        const kvnmtrl& mat = mdl->materials[m];
        FetchStart(mat.indices, 3 * sizeof(unsigned int) * mat.numTriangles);
        if (mat.shadeModel != 1) FetchStart(mat.faceNormals, 3 * sizeof(float) * mat.numTriangles);
    }
    if (HasSmoothMaterial(mdl))
        FetchStart(mdl->vertexNormals, 3 * sizeof(float) * (size_t(mdl->numVertices) + mdl->numUVFixesVertices));
}

// Models of a large world lie far apart in memory: what placing a model
// reads is asked for in two steps, the second from pointers the first
// brought in: the model record's lines, then its arrays and materials.
void ModelDrawBatch::FetchAhead(const kvnmdl* mdl, int distance) {
    if (!mdl) return;
    if (distance >= 2) {
        // The record's first lines, up to the collision planes, hold all
        // that posing and placing read and write of it.
        KVE_PrefetchRange(mdl, kModelFrameBytes);
        return;
    }
    const size_t slotBytes = 3 * sizeof(float) * (size_t(mdl->numVertices) + mdl->numUVFixesVertices);
    FetchStart(mdl->va, slotBytes);
    KVE_PrefetchRange(mdl->boneMatrices, 16 * sizeof(float));
    if (mdl->bones) KVE_Prefetch(&mdl->bones[0].indices);
    // The owner's light switch, which sets every run's state (outside the
    // owner's first line, which the walk reads anyway).
    if (mdl->parent) KVE_Prefetch(&mdl->parent->lux);
    // A material's drawing state lies before its names.
    if (mdl->materials && mdl->numMaterials) KVE_PrefetchRange(mdl->materials, offsetof(kvnmtrl, name));
}

// Grows the slot arrays to hold a model of n slots; they stay for the next
// walks.
void ModelDrawBatch::Reserve(size_t n) {
    if (stamps_.size() >= n) return;
    placed_.resize(3 * n);
    normals_.resize(3 * n);
    clip_.resize(3 * n);
    stamps_.resize(n, 0);
}

// Puts slot i at m times position p, with normal n (when there is one to
// place) turned by the rotation of nm.
inline void ModelDrawBatch::PlaceSlot(const float* m, const float* nm, size_t i, const float* p, const float* n) {
    float* out = &placed_[3 * i];
    out[0] = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
    out[1] = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
    out[2] = m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14];
    if (!n) return;
    float* nout = &normals_[3 * i];
    nout[0] = nm[0] * n[0] + nm[4] * n[1] + nm[8] * n[2];
    nout[1] = nm[1] * n[0] + nm[5] * n[1] + nm[9] * n[2];
    nout[2] = nm[2] * n[0] + nm[6] * n[1] + nm[10] * n[2];
}

// The model's slots in world space, from its rest data through the
// matrices its posing left: per bone, the object matrix times the bone
// chain, which is where Draw_Korvane_Mdl's bone step and object transform
// together put a vertex of that bone; the object matrix for a vertex on no
// bone. False, with nothing decided, when a vertex hangs on two bones (the
// bone step then moves it twice) or the model has no posing space.
bool ModelDrawBatch::PlaceFromPose(const kvnmdl* mdl) {
    if (!mdl->boneOrder || !mdl->boneMatrices || !mdl->va || !mdl->vertexNormals) return false;
    const size_t nv = mdl->numVertices, slots = nv + mdl->numUVFixesVertices;
    Reserve(slots);
    if (++stampNow_ == 0) {
        std::fill(stamps_.begin(), stamps_.end(), 0u);
        stampNow_ = 1;
    }
    const float* object = mdl->objectMatrix;
    const bool turnNormals = mdl->transformNormals != 0;
    // Only smooth materials draw the vertex normals; a model of flat ones
    // has them neither read nor turned.
    const bool normals = HasSmoothMaterial(mdl);
    auto normalOf = [&](size_t i) { return normals ? &mdl->vertexNormals[3 * i] : nullptr; };
    for (unsigned int b = 0; b <= mdl->numBones; ++b) {
        const kvnbone& bone = mdl->bones[b];
        const float* m = &mdl->boneMatrices[16 * size_t(b)];
        for (unsigned int k = 0; k < bone.numIndices; ++k) {
            const size_t i = bone.indices[k];
            // A UV-fix slot is filled from its vertex below.
            if (i >= nv) continue;
            if (stamps_[i] == stampNow_) return false;
            stamps_[i] = stampNow_;
            // Normals that the bones do not turn take the object's turn only.
            PlaceSlot(m, turnNormals ? m : object, i, &mdl->va[3 * i], normalOf(i));
        }
    }
    for (size_t i = 0; i < nv; ++i)
        if (stamps_[i] != stampNow_) PlaceSlot(object, object, i, &mdl->va[3 * i], normalOf(i));
    for (unsigned int r = 0; r < 3; ++r)
        for (unsigned int c = 0; c < 3; ++c) turn_[3 * r + c] = object[4 * c + r];
    for (unsigned int k = 0; k < mdl->numUVFixesVertices; ++k) {
        const size_t slot = nv + k;
        const kvnuvvtxfix* fix = mdl->uvfixesPtrs ? mdl->uvfixesPtrs[k] : nullptr;
        const size_t from = fix ? fix->originalVertexIndex : slots;
        if (from < slots) {
            std::memcpy(&placed_[3 * slot], &placed_[3 * from], 3 * sizeof(float));
        } else {
            std::memcpy(&placed_[3 * slot], &object[12], 3 * sizeof(float));
        }
        if (!normals) continue;
        if (turnNormals && from < slots)
            std::memcpy(&normals_[3 * slot], &normals_[3 * from], 3 * sizeof(float));
        else
            Turn(turn_, &mdl->tvertexNormals[3 * slot], &normals_[3 * slot]);
    }
    return true;
}

// The way of Draw_Korvane_Mdl itself: the posed model data, turned and moved
// by the object's place.
void ModelDrawBatch::PlaceFromDrawData(kvnmdl* mdl, const Placed& p) {
    PrepareModelDrawData(mdl);
    const size_t slots = size_t(mdl->numVertices) + mdl->numUVFixesVertices;
    Reserve(slots);
    ObjectRotation(p.xang, p.yang, p.zang, turn_);
    for (size_t i = 0; i < slots; ++i) {
        float* out = &placed_[3 * i];
        Turn(turn_, &mdl->tva[3 * i], out);
        out[0] += p.x;
        out[1] += p.y;
        out[2] += p.z;
        Turn(turn_, &mdl->tvertexNormals[3 * i], &normals_[3 * i]);
    }
}

void ModelDrawBatch::DrawPlaced(const Placed& p) {
    kvnmdl* mdl = p.mdl;
    if (mdl->editing || !mdl->bones || !mdl->tva || !mdl->tvertexNormals) return;
    gTrigsDrawn += mdl->numTriangles;
    drewModel_ = true;
    if (!PlaceFromPose(mdl)) PlaceFromDrawData(mdl, p);
    const size_t slots = size_t(mdl->numVertices) + mdl->numUVFixesVertices;
    if (cullBack_)
        for (size_t i = 0; i < slots; ++i) {
            const float* v = &placed_[3 * i];
            float* out = &clip_[3 * i];
            for (int r = 0; r < 3; ++r)
                out[r] = toClip_[r][0] * v[0] + toClip_[r][1] * v[1] + toClip_[r][2] * v[2] + toClip_[r][3];
        }
    const bool lux = mdl->parent && mdl->parent->lux;
    for (unsigned int m = 0; m < mdl->numMaterials; ++m) {
        const kvnmtrl& mat = mdl->materials[m];
        if (mat.numTriangles == 0 || MaterialIsInvisible(mat)) continue;
        const RunState state = StateOf(mat, lux);
        if (!inRun_ || std::memcmp(&state, &state_, sizeof state) != 0) Begin(mat, state);
        AppendMaterial(mdl, mat);
    }
}

// GL culls a triangle by the sign of its area in window coordinates, which
// for corners in front of the eye (w > 0) is the sign of the determinant of
// their clip-space x, y and w. Only a determinant clearly below zero, beyond
// any difference of rounding, counts here.
bool ModelDrawBatch::FacesAway(const float* a, const float* b, const float* c) {
    if (!(a[2] > 0.0f) || !(b[2] > 0.0f) || !(c[2] > 0.0f)) return false;
    const float t0 = a[0] * (b[1] * c[2] - c[1] * b[2]);
    const float t1 = b[0] * (c[1] * a[2] - a[1] * c[2]);
    const float t2 = c[0] * (a[1] * b[2] - b[1] * a[2]);
    const float det = t0 + t1 + t2;
    return det < -1e-3f * (std::fabs(t0) + std::fabs(t1) + std::fabs(t2));
}

// Reads how GL culls for the walk: whether plainly back-facing triangles
// can be left out, and the rows of the clip transform that tell them.
void ModelDrawBatch::StartWalk() {
    walking_ = true;
    cullBack_ = false;
    if (glIsEnabled(GL_CULL_FACE)) {
        GLint cullFace = 0, frontFace = 0;
        glGetIntegerv(GL_CULL_FACE_MODE, &cullFace);
        glGetIntegerv(GL_FRONT_FACE, &frontFace);
        cullBack_ = cullFace == GL_BACK && frontFace == GL_CCW;
    }
    if (cullBack_) {
        float mv[16], proj[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, mv);
        glGetFloatv(GL_PROJECTION_MATRIX, proj);
        // Column-major: element (row r, column c) is m[4c + r].
        const int rows[3] = {0, 1, 3};
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 4; ++c) {
                float sum = 0;
                for (int j = 0; j < 4; ++j) sum += proj[4 * j + rows[k]] * mv[4 * c + j];
                toClip_[k][c] = sum;
            }
    }
}

void ModelDrawBatch::Finish() {
    if (pending_) DrawPlaced(*pending_);
    pending_.reset();
    Flush();
    if (drewModel_) {
        glPolygonMode(GL_FRONT, GL_FILL);
        glLineWidth(1.0f);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        if (setNormal_) glNormal3fv(lastNormal_);
        if (setTexCoord_) glTexCoord2fv(lastTexCoord_);
        glColor4f(1, 1, 1, 1);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_LIGHTING);
    }
    walking_ = false;
    inRun_ = false;
    drewModel_ = false;
    setNormal_ = setTexCoord_ = false;
    walkDrawCalls_ = drawCalls_;
    drawCalls_ = 0;
}
