// Many posed models drawn in few GL calls: see KVE_ModelBatch.h.
#include <GL/gl.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#include "models/draw_material_state.h"
#include "render/KVE_ModelBatch.h"
#include "script/KVE_Scripts.h"
#include "world/KVE_Objects.h"
#include "world/object_prefetch.h"

namespace {

// Floats per corner: position, normal, u, v.
constexpr size_t kCornerFloats = 8;
// The batch goes to GL when full: 4096 triangles, 384 KiB, kept in cache.
constexpr size_t kBatchFloats = 3 * 4096 * kCornerFloats;

// The start of an array that drawing reads from its beginning: the first
// lines only, since the processor's own prefetching follows a long run.
void FetchStart(const void* p, size_t bytes) { KVE_PrefetchRange(p, bytes < 1024 ? bytes : 1024); }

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
    const GLsizei stride = static_cast<GLsizei>(kCornerFloats * sizeof(float));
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
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(used_ / kCornerFloats));
    used_ = 0;
    ++drawCalls_;
}

void ModelDrawBatch::AppendMaterial(const kvnmdl* mdl, const kvnmtrl& mat, const float rot[9], const float move[3]) {
    const bool smooth = mat.shadeModel == 1;
    if (!mat.indices || (!smooth && !mat.faceNormals)) return;
    const bool textured = state_.textured != 0;
    const unsigned long slots = static_cast<unsigned long>(mdl->numVertices) + mdl->numUVFixesVertices;
    if (corners_.size() < kBatchFloats) corners_.resize(kBatchFloats);
    for (unsigned int t = 0; t < mat.numTriangles; ++t) {
        const unsigned int* idx = &mat.indices[3 * t];
        // A slot beyond the posed arrays has no place to draw.
        if (idx[0] >= slots || idx[1] >= slots || idx[2] >= slots) continue;
        if (used_ + 3 * kCornerFloats > corners_.size()) Flush();
        float faceNormal[3];
        if (!smooth) Turn(rot, &mat.faceNormals[3 * t], faceNormal);
        for (int c = 0; c < 3; ++c) {
            const unsigned int i = idx[c];
            float* out = &corners_[used_];
            Turn(rot, &mdl->tva[3 * i], out);
            out[0] += move[0];
            out[1] += move[1];
            out[2] += move[2];
            if (smooth)
                Turn(rot, &mdl->tvertexNormals[3 * i], out + 3);
            else
                std::memcpy(out + 3, faceNormal, sizeof faceNormal);
            out[6] = textured ? mat.UVs[2 * i] : 0.0f;
            out[7] = textured ? mat.UVs[2 * i + 1] : 0.0f;
            used_ += kCornerFloats;
        }
        const float* first = &corners_[used_ - 3 * kCornerFloats];
        if (cullBack_ && FacesAway(first, first + kCornerFloats, first + 2 * kCornerFloats))
            used_ -= 3 * kCornerFloats;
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
    }
}

void ModelDrawBatch::Draw(kvnmdl* mdl, float xpos, float ypos, float zpos, float xang, float yang, float zang,
                          int dontDraw) {
    if (mdl && !dontDraw) queue_.push_back(Placed{mdl, xpos, ypos, zpos, xang, yang, zang});
}

// Models of a large world lie far apart in memory: the records that drawing
// reads are asked for in three steps, each from pointers the step before
// brought in: the model record's lines, then the arrays and the first
// material they name, then the materials' arrays.
void ModelDrawBatch::FetchAhead(const kvnmdl* mdl, int distance) {
    if (distance == 3) {
        KVE_Prefetch(&mdl->bones);
        KVE_Prefetch(&mdl->numUVFixesVertices);
        KVE_Prefetch(&mdl->numVertices);
        KVE_PrefetchRange(&mdl->va, 4 * sizeof mdl->va);
        KVE_Prefetch(&mdl->materials);
        return;
    }
    const size_t slotBytes = 3 * sizeof(float) * (size_t(mdl->numVertices) + mdl->numUVFixesVertices);
    if (distance == 2) {
        FetchStart(mdl->va, slotBytes);
        FetchStart(mdl->vertexNormals, slotBytes);
        FetchStart(mdl->tva, slotBytes);
        FetchStart(mdl->tvertexNormals, slotBytes);
        if (mdl->bones) KVE_Prefetch(&mdl->bones[0].indices);
        if (mdl->materials && mdl->numMaterials) KVE_PrefetchRange(mdl->materials, offsetof(kvnmtrl, name));
        return;
    }
    if (mdl->bones) KVE_Prefetch(mdl->bones[0].indices);
    if (!mdl->materials) return;
    // The first few materials; a model of many materials waits for the rest.
    for (unsigned int m = 0; m < mdl->numMaterials && m < 4; ++m) {
        const kvnmtrl& mat = mdl->materials[m];
        FetchStart(mat.indices, 3 * sizeof(unsigned int) * mat.numTriangles);
        FetchStart(mat.faceNormals, 3 * sizeof(float) * mat.numTriangles);
    }
}

void ModelDrawBatch::DrawPlaced(const Placed& p) {
    kvnmdl* mdl = p.mdl;
    if (mdl->editing || !mdl->bones || !mdl->tva || !mdl->tvertexNormals) return;
    gTrigsDrawn += mdl->numTriangles;
    drewModel_ = true;
    PrepareModelDrawData(mdl);
    float rot[9];
    ObjectRotation(p.xang, p.yang, p.zang, rot);
    const float move[3] = {p.x, p.y, p.z};
    const bool lux = mdl->parent && mdl->parent->lux;
    for (unsigned int m = 0; m < mdl->numMaterials; ++m) {
        const kvnmtrl& mat = mdl->materials[m];
        if (mat.numTriangles == 0 || MaterialIsInvisible(mat)) continue;
        const RunState state = StateOf(mat, lux);
        if (!inRun_ || std::memcmp(&state, &state_, sizeof state) != 0) Begin(mat, state);
        AppendMaterial(mdl, mat, rot, move);
    }
}

// GL culls a triangle by the sign of its area in window coordinates, which
// for corners in front of the eye (w > 0) is the sign of the determinant of
// their clip-space x, y and w. Only a determinant clearly below zero, beyond
// any difference of rounding, counts here.
bool ModelDrawBatch::FacesAway(const float* a, const float* b, const float* c) const {
    float clip[3][3];
    const float* corner[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        const float* p = corner[k];
        for (int r = 0; r < 3; ++r)
            clip[k][r] = toClip_[r][0] * p[0] + toClip_[r][1] * p[1] + toClip_[r][2] * p[2] + toClip_[r][3];
        if (!(clip[k][2] > 0.0f)) return false;
    }
    const float t0 = clip[0][0] * (clip[1][1] * clip[2][2] - clip[2][1] * clip[1][2]);
    const float t1 = clip[1][0] * (clip[2][1] * clip[0][2] - clip[0][1] * clip[2][2]);
    const float t2 = clip[2][0] * (clip[0][1] * clip[1][2] - clip[1][1] * clip[0][2]);
    const float det = t0 + t1 + t2;
    return det < -1e-3f * (std::fabs(t0) + std::fabs(t1) + std::fabs(t2));
}

void ModelDrawBatch::Finish() {
    cullBack_ = false;
    if (!queue_.empty() && glIsEnabled(GL_CULL_FACE)) {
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
    const size_t n = queue_.size();
    for (size_t k = 0; k < n; ++k) {
        for (int d = 3; d >= 1; --d)
            if (k + d < n) FetchAhead(queue_[k + d].mdl, d);
        DrawPlaced(queue_[k]);
    }
    queue_.clear();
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
    inRun_ = false;
    drewModel_ = false;
    setNormal_ = setTexCoord_ = false;
    walkDrawCalls_ = drawCalls_;
    drawCalls_ = 0;
}
