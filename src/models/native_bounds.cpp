// Rest bounds of a model (sphere, ellipsoid, boxes of the model and of each
// bone) and the collision planes of its posed box.
#include <cmath>

#include "models/KVE_Models.h"
#include "world/object_model_box.h"

// Corners 0 to 3 lie at the maximum z and 4 to 7 at the minimum, each group going round x and y in
// the same order, so corner i and corner i + 4 differ only in z.
void FillBoxCorners(vector_type box[8], vector_type mn, vector_type mx) {
    box[0] = {mn.x, mn.y, mx.z};
    box[1] = {mn.x, mx.y, mx.z};
    box[2] = {mx.x, mx.y, mx.z};
    box[3] = {mx.x, mn.y, mx.z};
    box[4] = {mn.x, mn.y, mn.z};
    box[5] = {mn.x, mx.y, mn.z};
    box[6] = {mx.x, mx.y, mn.z};
    box[7] = {mx.x, mn.y, mn.z};
}

namespace {

// Widens mn and mx on each axis independently to take in the point p[0..2].
void Extend(vector_type& mn, vector_type& mx, const float* p) {
    if (p[0] < mn.x) mn.x = p[0];
    if (p[1] < mn.y) mn.y = p[1];
    if (p[2] < mn.z) mn.z = p[2];
    if (p[0] > mx.x) mx.x = p[0];
    if (p[1] > mx.y) mx.y = p[1];
    if (p[2] > mx.z) mx.z = p[2];
}

}  // namespace

void RecalculateModelBounds(kvnmdl* mdl) {
    if (!mdl || !mdl->va) return;
    // Near the float maximum, so the first vertex replaces both extremes on every axis.
    const float kBig = 3.0e38f;
    vector_type mn{kBig, kBig, kBig}, mx{-kBig, -kBig, -kBig};
    for (unsigned int k = 0; k < mdl->numVertices; ++k) Extend(mn, mx, &mdl->va[3 * k]);
    // A model without vertices gets a zero box at the origin instead of the inverted extremes.
    if (mdl->numVertices == 0) mn = mx = vector_type{0, 0, 0};

    mdl->sphereCenter = {mn.x + (mx.x - mn.x) / 2.0f, mn.y + (mx.y - mn.y) / 2.0f, mn.z + (mx.z - mn.z) / 2.0f};
    mdl->eRadius = {(mx.x - mn.x) * 0.5f, (mx.y - mn.y) * 0.5f, (mx.z - mn.z) * 0.5f};
    // cr ignores height and measures the widest reach in the x-z plane, sr the full reach.
    // Example: vertices (0,0,0) and (2,4,0) give centre (1,2,0), eRadius (1,2,0), cr 1 and sr
    // about 2.236.
    float cr = 0, sr = 0;
    for (unsigned int k = 0; k < mdl->numVertices; ++k) {
        const float* p = &mdl->va[3 * k];
        float dx = p[0] - mdl->sphereCenter.x, dy = p[1] - mdl->sphereCenter.y, dz = p[2] - mdl->sphereCenter.z;
        float flat = std::sqrt(dx * dx + dz * dz);
        float full = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (flat > cr) cr = flat;
        if (full > sr) sr = full;
    }
    mdl->cradius = cr;
    mdl->boundingSphereRadius = sr;
    FillBoxCorners(mdl->baseBox, mn, mx);
    mdl->oldBoxMin = mn;
    mdl->oldBoxMax = mx;
    SetModelWorldBox(mdl, mn, mx);
    mdl->sizes = {mx.x - mn.x, mx.y - mn.y, mx.z - mn.z};

    // A bone without vertices keeps the extremes computed last.
    vector_type bmn = mn, bmx = mx;
    // Runs numBones + 1 times; each bone's indices select vertices in va, three floats per vertex.
    for (unsigned int b = 0; b <= mdl->numBones; ++b) {
        kvnbone& bone = mdl->bones[b];
        if (bone.numIndices) {
            bmn = vector_type{kBig, kBig, kBig};
            bmx = vector_type{-kBig, -kBig, -kBig};
            for (unsigned int k = 0; k < bone.numIndices; ++k) Extend(bmn, bmx, &mdl->va[3 * bone.indices[k]]);
        }
        FillBoxCorners(bone.box, bmn, bmx);
    }
    mdl->translatedSphereCenter = mdl->sphereCenter;
}

void ModelBoxToCollisionPlanes2(kvnmdl* mdl) {
    if (!mdl) return;
    // With bigBox laid out as FillBoxCorners does, the rows give the faces at max z, min z, max x,
    // min x, min y and max y, each named by three of its corners.
    static const int kFaces[6][3] = {{0, 1, 3}, {4, 5, 7}, {2, 3, 6}, {0, 1, 4}, {0, 3, 4}, {1, 2, 5}};
    for (int f = 0; f < 6; ++f)
        for (int c = 0; c < 3; ++c) mdl->planes[f][c] = mdl->bigBox[kFaces[f][c]];
}
