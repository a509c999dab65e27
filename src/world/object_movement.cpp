// Movement of the player and of objects (walking, moving in a direction,
// free movement along the view), the player's box and model scaling.
#include <cmath>

#include "KVE.h"
#include "models/KVE_Models.h"
#include "models/model_shared_arrays.h"
#include "world/KVE_Objects.h"
#include "world/object_model_box.h"

vector_type playerBox[6][3] = {};


namespace {
void ResetMovement() {
    for (auto& face : playerBox)
        for (auto& p : face) p = vector_type{0, 0, 0};
}
KVE_ResetRegistration gResetMovement(ResetMovement);

float FlatDistance(vector_type a, vector_type b) {
    float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}
}  // namespace

int GoForward(human_being* thePerson, float howFar) {
    if (thePerson) return 1;
    vector_type dir = RotateVector(vector_type{0, 0, howFar}, vector_type{0, 0, 0}, 0, viewangle, 0);
    return GoDirection(nullptr, dir, viewangle);
}

int HumanGoForward(human_being* thePerson, float howFar) {
    if (!thePerson) return GoForward(nullptr, howFar);
    float a = 180.0f - thePerson->yang;
    vector_type dir = RotateVector(vector_type{0, 0, howFar}, vector_type{0, 0, 0}, 0, a, 0);
    return GoDirection(thePerson, dir, a);
}

int GoDirection(human_being* thePerson, vector_type direction, float angle) {
    if (!thePerson) {
        playerPos.x += direction.x;
        playerPos.z -= direction.z;
        GeneratePlayerBox();
    } else {
        thePerson->xpos += direction.x;
        thePerson->zpos -= direction.z;
    }
    return 1;
}

int SpaceGo(human_being* thePerson, vector_type move, int collisionDetection) {
    vector_type d;
    if (!thePerson)
        d = RotateVector(move, vector_type{0, 0, 0}, updownangle, viewangle, 0);
    else
        d = RotateVector(move, vector_type{0, 0, 0}, thePerson->xang, 180.0f - thePerson->yang, 0);
    d.z = -d.z;
    vector_type before = thePerson ? vector_type{thePerson->xpos, thePerson->ypos, thePerson->zpos} : playerPos;
    if (collisionDetection) {
        SpaceGoThroughCollision(thePerson, d);
    } else if (!thePerson) {
        playerPos.x += d.x;
        playerPos.y += d.y;
        playerPos.z += d.z;
    } else {
        thePerson->xpos += d.x;
        thePerson->ypos += d.y;
        thePerson->zpos += d.z;
    }
    if (thePerson && thePerson->mdl) {
        // The world box follows the move without being recomputed.
        vector_type delta{thePerson->xpos - before.x, thePerson->ypos - before.y, thePerson->zpos - before.z};
        ShiftModelWorldBox(thePerson->mdl, delta);
    }
    return 1;
}

void GeneratePlayerBox() {
    // Upright box -0.25..0.25 in x and z, 0..1.3 in y, turned by the negative
    // heading and placed at the player; corners in the order of model boxes.
    const float lo = -0.25f, hi = 0.25f, top = 1.3f;
    const vector_type corners[8] = {{lo, 0, hi},  {lo, top, hi},  {hi, top, hi},  {hi, 0, hi},
                                    {lo, 0, lo},  {lo, top, lo},  {hi, top, lo},  {hi, 0, lo}};
    vector_type turned[8];
    for (int i = 0; i < 8; ++i) {
        vector_type p = RotateVector(corners[i], vector_type{0, 0, 0}, 0, -viewangle, 0);
        turned[i] = vector_type{p.x + playerPos.x, p.y + playerPos.y, p.z + playerPos.z};
    }
    static const int kFaces[6][3] = {{0, 1, 3}, {4, 5, 7}, {2, 3, 6}, {0, 1, 4}, {0, 3, 4}, {1, 2, 5}};
    for (int f = 0; f < 6; ++f)
        for (int c = 0; c < 3; ++c) playerBox[f][c] = turned[kFaces[f][c]];
}

void ScaleModelTo(human_being* hum, float width, float height, float depth, int ValuesOrFactor) {
    if (!hum || !hum->mdl || !hum->mdl->va) return;
    kvnmdl* mdl = hum->mdl;
    float fx = width, fy = height, fz = depth;
    if (ValuesOrFactor) {
        const vector_type* b = mdl->bigBox;
        const float curWidth = FlatDistance(b[4], b[7]);
        const float curDepth = FlatDistance(b[4], b[0]);
        const float curHeight = std::fabs(b[4].y - b[5].y);
        auto factor = [](float wanted, float current) {
            if (wanted == 0.0f || current == 0.0f) return 1.0f;
            return wanted / current;
        };
        fx = factor(width, curWidth);
        fy = factor(height, curHeight);
        fz = factor(depth, curDepth);
    }
    // Factors of exactly 1 leave every position as it is (a clone at its
    // model's own size): the rest positions the object shares with other
    // copies of its file stay shared. Any other factor changes them for this
    // object alone.
    const bool moves = fx != 1.0f || fy != 1.0f || fz != 1.0f;
    if (moves) {
        UnshareModelArrays(mdl);
        for (unsigned int k = 0; k < mdl->numVertices; ++k) {
            mesh_vert* v = mdl->vlist[k];
            v->pos = vector_type{v->pos.x * fx, v->pos.y * fy, v->pos.z * fz};
            mdl->va[3 * k] = v->pos.x;
            mdl->va[3 * k + 1] = v->pos.y;
            mdl->va[3 * k + 2] = v->pos.z;
        }
    }
    for (unsigned int b = 0; b <= mdl->numBones; ++b) {
        vector_type& p = mdl->bones[b].pos;
        p = vector_type{p.x * fx, p.y * fy, p.z * fz};
    }
    RecalculateModelBounds(mdl);
    mdl->scalars = vector_type{fx, fy, fz};
}
