// Posing: the bone matrices down the bone tree, applied to the posed vertex
// positions and normals and to the bone boxes, and the object's world box.
//
// A bone with pivot p, angles (ax, ay, az) and translation d has the matrix
// B = T(p) Rz(az) Ry(ay) Rx(ax) T(d) T(-p); a child's matrix is its parent's
// times its own. Matrices are 4x4, column-major, acting on column vectors.
#include <cmath>
#include <cstring>

#include "models/KVE_Models.h"
#include "models/native_reader.h"
#include "world/object_model_box.h"
#include "world/pooled_record.h"

namespace {

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

void Identity(float* m) {
    std::memset(m, 0, sizeof(float) * 16);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// out = a * b (out may not alias a or b).
void Multiply(const float* a, const float* b, float* out) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out[c * 4 + r] = a[r] * b[c * 4] + a[4 + r] * b[c * 4 + 1] + a[8 + r] * b[c * 4 + 2] +
                             a[12 + r] * b[c * 4 + 3];
}

// Cosine and sine of an angle in degrees. Most angles of a pose are 0,
// whose cosine is 1 and whose sine is the (signed) zero itself: those are
// given without calling the library.
inline void CosSin(float degrees, float* c, float* s) {
    const float r = degrees * kDegToRad;
    if (degrees == 0.0f) {
        *c = 1.0f;
        *s = r;
        return;
    }
    *c = std::cos(r);
    *s = std::sin(r);
}

// 3x3 rotation Rz(az) Ry(ay) Rx(ax) into the upper left of m (column-major).
void RotationZYX(float ax, float ay, float az, float* m) {
    float cx, sx, cy, sy, cz, sz;
    CosSin(ax, &cx, &sx);
    CosSin(ay, &cy, &sy);
    CosSin(az, &cz, &sz);
    Identity(m);
    // Rows of Rz * Ry * Rx.
    m[0] = cz * cy;
    m[4] = cz * sy * sx - sz * cx;
    m[8] = cz * sy * cx + sz * sx;
    m[1] = sz * cy;
    m[5] = sz * sy * sx + cz * cx;
    m[9] = sz * sy * cx - cz * sx;
    m[2] = -sy;
    m[6] = cy * sx;
    m[10] = cy * cx;
}

// B = T(p) R T(d) T(-p): linear part R, translation p + R (d - p).
void BoneMatrix(const kvnbone& b, float* m) {
    RotationZYX(b.xang, b.yang, b.zang, m);
    float qx = b.xmod - b.pos.x, qy = b.ymod - b.pos.y, qz = b.zmod - b.pos.z;
    m[12] = b.pos.x + m[0] * qx + m[4] * qy + m[8] * qz;
    m[13] = b.pos.y + m[1] * qx + m[5] * qy + m[9] * qz;
    m[14] = b.pos.z + m[2] * qx + m[6] * qy + m[10] * qz;
}

inline void TransformPoint(const float* m, float* p) {
    float x = p[0], y = p[1], z = p[2];
    p[0] = m[0] * x + m[4] * y + m[8] * z + m[12];
    p[1] = m[1] * x + m[5] * y + m[9] * z + m[13];
    p[2] = m[2] * x + m[6] * y + m[10] * z + m[14];
}

inline void TransformDirection(const float* m, float* p) {
    float x = p[0], y = p[1], z = p[2];
    p[0] = m[0] * x + m[4] * y + m[8] * z;
    p[1] = m[1] * x + m[5] * y + m[9] * z;
    p[2] = m[2] * x + m[6] * y + m[10] * z;
}

vector_type Transformed(const float* m, vector_type v) {
    float p[3] = {v.x, v.y, v.z};
    TransformPoint(m, p);
    return vector_type{p[0], p[1], p[2]};
}

// Accumulated matrices from `start` down the tree: positions (full bone
// matrices) or normals (rotations only). Bones that do not hang from the
// root get the start matrix.
void AccumulateBoneMatrices(kvnmdl* mdl, const float* start, bool rotationsOnly, float* out) {
    float local[16];
    for (unsigned int i = 0; i <= mdl->numBones; ++i) {
        unsigned int b = mdl->boneOrder[i];
        const kvnbone& bone = mdl->bones[b];
        int parent = mdl->boneParents[b];
        const float* base = parent >= 0 ? &out[16 * parent] : start;
        if (parent < 0 && b != 0) {
            std::memcpy(&out[16 * b], start, sizeof(float) * 16);
            continue;
        }
        if (rotationsOnly)
            RotationZYX(bone.xang, bone.yang, bone.zang, local);
        else
            BoneMatrix(bone, local);
        Multiply(base, local, &out[16 * b]);
    }
}

// True when bone b is `top` or hangs below it.
bool InSubtree(const kvnmdl* mdl, unsigned int b, unsigned int top) {
    if (top == 0) return true;
    for (unsigned int steps = 0; steps <= mdl->numBones; ++steps) {
        if (b == top) return true;
        int p = mdl->boneParents[b];
        if (p < 0) return false;
        b = static_cast<unsigned int>(p);
    }
    return false;
}

bool Posable(const kvnmdl* mdl, const kvnbone* bon) {
    return mdl && bon && mdl->bones && mdl->boneOrder && bon >= mdl->bones && bon <= mdl->bones + mdl->numBones;
}

}  // namespace

float* NewPosingMatrices(unsigned int bones) {
    const size_t bytes = sizeof(float) * 16 * static_cast<size_t>(bones);
    void* piece = KVE_PoolPiece(bytes);
    std::memset(piece, 0, bytes);
    return static_cast<float*>(piece);
}

void FreePosingMatrices(float* matrices, unsigned int bones) {
    KVE_FreePiece(matrices, sizeof(float) * 16 * static_cast<size_t>(bones));
}

unsigned int BuildModelPosingSpace(kvnmdl* mdl) {
    const unsigned int n = mdl->numBones + 1;
    mdl->boneOrder = new unsigned int[n]();
    mdl->boneParents = new int[n]();
    mdl->boneMatrices = NewPosingMatrices(n);
    mdl->boneNormalMatrices = new float[16 * static_cast<size_t>(n)]();
    Identity(mdl->objectMatrix);
    for (unsigned int b = 0; b < n; ++b) mdl->boneParents[b] = -1;
    // Breadth-first from the root: parents come before their children. A bone
    // caught in a loop of parents is never reached from the root.
    unsigned char* reached = new unsigned char[n]();
    unsigned int count = 0;
    mdl->boneOrder[count++] = 0;
    reached[0] = 1;
    for (unsigned int i = 0; i < count; ++i) {
        const kvnbone& bone = mdl->bones[mdl->boneOrder[i]];
        for (unsigned int s = 0; s < bone.numSubBones; ++s) {
            unsigned int c = static_cast<unsigned int>(bone.subBones[s] - mdl->bones);
            if (reached[c]) continue;
            reached[c] = 1;
            mdl->boneParents[c] = static_cast<int>(mdl->boneOrder[i]);
            mdl->boneOrder[count++] = c;
        }
    }
    unsigned int loose = 0;
    for (unsigned int b = 0; b < n; ++b) {
        if (reached[b]) continue;
        mdl->boneOrder[count++] = b;
        ++loose;
    }
    delete[] reached;
    return loose;
}

void TransformBoneVertices(kvnmdl* mdl, kvnbone* bon) {
    if (!Posable(mdl, bon) || !mdl->tva) return;
    float identity[16];
    Identity(identity);
    AccumulateBoneMatrices(mdl, identity, false, mdl->boneMatrices);
    const unsigned int top = static_cast<unsigned int>(bon - mdl->bones);
    for (unsigned int b = 0; b <= mdl->numBones; ++b) {
        if (!InSubtree(mdl, b, top)) continue;
        const kvnbone& bone = mdl->bones[b];
        const float* m = &mdl->boneMatrices[16 * b];
        for (unsigned int k = 0; k < bone.numIndices; ++k) TransformPoint(m, &mdl->tva[3 * bone.indices[k]]);
    }
}

void TransformBoneVertexNormals(kvnmdl* mdl, kvnbone* bon) {
    if (!Posable(mdl, bon) || !mdl->tvertexNormals) return;
    float identity[16];
    Identity(identity);
    AccumulateBoneMatrices(mdl, identity, true, mdl->boneNormalMatrices);
    const unsigned int top = static_cast<unsigned int>(bon - mdl->bones);
    for (unsigned int b = 0; b <= mdl->numBones; ++b) {
        if (!InSubtree(mdl, b, top)) continue;
        const kvnbone& bone = mdl->bones[b];
        const float* m = &mdl->boneNormalMatrices[16 * b];
        for (unsigned int k = 0; k < bone.numIndices; ++k)
            TransformDirection(m, &mdl->tvertexNormals[3 * bone.indices[k]]);
    }
}

void TransformBoneBorders(kvnmdl* mdl, kvnbone* bon) {
    if (!Posable(mdl, bon)) return;
    AccumulateBoneMatrices(mdl, mdl->objectMatrix, false, mdl->boneMatrices);
    const unsigned int top = static_cast<unsigned int>(bon - mdl->bones);
    for (unsigned int b = 0; b <= mdl->numBones; ++b) {
        if (!InSubtree(mdl, b, top)) continue;
        kvnbone& bone = mdl->bones[b];
        const float* m = &mdl->boneMatrices[16 * b];
        bone.tpos = Transformed(m, bone.pos);
        for (int c = 0; c < 8; ++c) bone.tbox[c] = Transformed(m, bone.box[c]);
    }
}

void PoseObjectModel2(kvnmdl* mdl, float xpos, float ypos, float zpos, float xang, float yang, float zang,
                      float unused) {
    if (!mdl || !mdl->bones || !mdl->boneOrder) return;
    // O = T(x, y, z) Ry(ya) Rz(za) Rx(xa).
    float ry[16], rz[16], rx[16], t1[16], t2[16];
    RotationZYX(0, yang, 0, ry);
    RotationZYX(0, 0, zang, rz);
    RotationZYX(xang, 0, 0, rx);
    Multiply(ry, rz, t1);
    Multiply(t1, rx, t2);
    t2[12] = xpos;
    t2[13] = ypos;
    t2[14] = zpos;
    std::memcpy(mdl->objectMatrix, t2, sizeof t2);

    TransformBoneBorders(mdl, &mdl->bones[0]);
    mdl->translatedSphereCenter = mdl->sphereCenter;

    const float kBig = 3.0e38f;
    vector_type mn{kBig, kBig, kBig}, mx{-kBig, -kBig, -kBig};
    for (unsigned int b = 0; b <= mdl->numBones; ++b) {
        for (const vector_type& c : mdl->bones[b].tbox) {
            if (c.x < mn.x) mn.x = c.x;
            if (c.y < mn.y) mn.y = c.y;
            if (c.z < mn.z) mn.z = c.z;
            if (c.x > mx.x) mx.x = c.x;
            if (c.y > mx.y) mx.y = c.y;
            if (c.z > mx.z) mx.z = c.z;
        }
    }
    FillBoxCorners(mdl->bigBox, mn, mx);
    mdl->oldBoxMin = mdl->newBoxMin;
    mdl->oldBoxMax = mdl->newBoxMax;
    SetModelWorldBox(mdl, mn, mx);
    ModelBoxToCollisionPlanes2(mdl);
}

void PrepareModelDrawData(kvnmdl* mdl) {
    if (!mdl || !mdl->va || !mdl->tva || !mdl->bones) return;
    const size_t nv = mdl->numVertices;
    std::memcpy(mdl->tva, mdl->va, sizeof(float) * 3 * nv);
    std::memcpy(mdl->tvertexNormals, mdl->vertexNormals, sizeof(float) * 3 * nv);
    TransformBoneVertices(mdl, &mdl->bones[0]);
    if (mdl->transformNormals) TransformBoneVertexNormals(mdl, &mdl->bones[0]);
    for (unsigned int k = 0; k < mdl->numUVFixesVertices; ++k) {
        const kvnuvvtxfix* fix = mdl->uvfixesPtrs[k];
        const size_t slot = nv + k, from = fix->originalVertexIndex;
        for (int a = 0; a < 3; ++a) mdl->tva[3 * slot + a] = mdl->tva[3 * from + a];
        if (mdl->transformNormals)
            for (int a = 0; a < 3; ++a) mdl->tvertexNormals[3 * slot + a] = mdl->tvertexNormals[3 * from + a];
    }
}
