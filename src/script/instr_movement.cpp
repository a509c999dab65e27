// Instructions that move, turn and size the current object (or the player
// camera when no object is selected): move, go, ghost, fly, spin, axis,
// setSpeed, getSpeed, size, size3D, egg.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "models/KVE_Models.h"
#include "script/KVE_Scripts.h"
#include "script/operand_fields.h"
#include "script/instr_vector_registers.h"
#include "world/KVE_Collision.h"
#include "world/KVE_Objects.h"
#include "world/object_model_box.h"

int alwaysWalk = 0;

namespace {
void ResetMovementInstructions() { alwaysWalk = 0; }
KVE_ResetRegistration gResetMovementInstructions(ResetMovementInstructions);

bool Empty(const char* parms) { return !parms || parms[0] == '\0'; }

// A distance: the number in the text, or f1 when the text is empty. False
// when the text holds no finite number.
bool ReadDistance(const char* parms, float* d) {
    if (Empty(parms))
        *d = float(gScriptVars.floats[0]);
    else if (KVE_Scan(parms, KVE_Read::kFloat, d) != 1)
        return false;
    return std::isfinite(*d);
}

// Three numbers "x,y,z" from the text (missing ones are 0), or f1..f3 when
// the text is empty.
void ReadTriple(const char* parms, float* x, float* y, float* z) {
    if (Empty(parms)) {
        *x = float(gScriptVars.floats[0]);
        *y = float(gScriptVars.floats[1]);
        *z = float(gScriptVars.floats[2]);
        return;
    }
    *x = *y = *z = 0.0f;
    KVE_Scan(parms, KVE_Read::kThreeFloats, x, y, z);
}

vector_type Position(const human_being* h) { return vector_type{h->xpos, h->ypos, h->zpos}; }

// Moves the object's world box by the change of its position.
void ShiftBox(human_being* h, vector_type before) {
    if (!h->mdl) return;
    ShiftModelWorldBox(h->mdl, vector_type{h->xpos - before.x, h->ypos - before.y, h->zpos - before.z});
}

bool Usable(float f) { return std::isfinite(f) && f > 0.0f; }

// Runs a movement; a result beyond what a float holds (a huge distance added
// to a far position) puts the mover and its box back where they were.
template <typename Movement>
void MoveKeepingFinite(human_being* h, Movement movement) {
    const vector_type player = playerPos;
    const vector_type before = h ? Position(h) : player;
    const vector_type boxMin = h && h->mdl ? h->mdl->newBoxMin : vector_type{0, 0, 0};
    const vector_type boxMax = h && h->mdl ? h->mdl->newBoxMax : vector_type{0, 0, 0};
    movement();
    const vector_type after = h ? Position(h) : playerPos;
    if (std::isfinite(after.x) && std::isfinite(after.y) && std::isfinite(after.z)) return;
    if (!h) {
        playerPos = player;
        return;
    }
    h->xpos = before.x;
    h->ypos = before.y;
    h->zpos = before.z;
    if (h->mdl) SetModelWorldBox(h->mdl, boxMin, boxMax);
}
}  // namespace

void kveinstr_move(char* parms, char* buffer) {
    (void)buffer;
    float d;
    if (!ReadDistance(parms, &d)) return;
    const int savedWalk = alwaysWalk;
    alwaysWalk = 1;
    MoveKeepingFinite(selHuman, [d] {
        if (!selHuman) {
            GoForward(nullptr, d);
        } else {
            const vector_type before = Position(selHuman);
            HumanGoForward(selHuman, d);
            ShiftBox(selHuman, before);
        }
    });
    alwaysWalk = savedWalk;
}

void kveinstr_go(char* parms, char* buffer) {
    (void)buffer;
    float d;
    if (!ReadDistance(parms, &d)) return;
    const float angle = selHuman ? 180.0f - selHuman->yang : viewangle;
    const vector_type v = RotateVector(vector_type{0, 0, d}, vector_type{0, 0, 0}, 0, angle, 0);
    const vector_type velocity{v.x, v.y, -v.z};
    const double elapsed = double(gCurrentTime) - double(gOldTime);
    const vector_type gravity{0.0f, float(-0.01 * elapsed), 0.0f};
    CollisionPacket packet{};
    packet.specialMove = 1;
    collideAndSlide(selHuman, velocity, gravity, &packet);
}

void kveinstr_ghost(char* parms, char* buffer) {
    (void)buffer;
    float d;
    if (!ReadDistance(parms, &d)) return;
    MoveKeepingFinite(selHuman, [d] { SpaceGo(selHuman, vector_type{0, 0, d}, 0); });
}

void kveinstr_fly(char* parms, char* buffer) {
    (void)buffer;
    float d;
    if (!ReadDistance(parms, &d)) return;
    MoveKeepingFinite(selHuman, [d] { SpaceGo(selHuman, vector_type{0, 0, d}, 1); });
}

void kveinstr_spin(char* parms, char* buffer) {
    (void)buffer;
    float x, y, z;
    ReadTriple(parms, &x, &y, &z);
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
    if (selBone) {
        selBone->xang = x;
        selBone->yang = y;
        selBone->zang = z;
    } else if (selHuman) {
        selHuman->xang = GetCorrectDegree(x);
        selHuman->yang = GetCorrectDegree(y);
        selHuman->zang = GetCorrectDegree(z);
    } else {
        updownangle = GetCorrectDegree(x);
        viewangle = GetCorrectDegree(180.0f - y);
        zangle = GetCorrectDegree(z);
    }
}

void kveinstr_axis(char* parms, char* buffer) {
    int n = 1;
    KVE_ScanInt(parms, &n);
    float x, y, z;
    if (selBone) {
        x = selBone->xang;
        y = selBone->yang;
        z = selBone->zang;
    } else if (selHuman) {
        x = selHuman->xang;
        y = selHuman->yang;
        z = selHuman->zang;
    } else {
        x = updownangle;
        y = GetCorrectDegree(180.0f - viewangle);
        z = zangle;
    }
    KVE_WriteFloats(n, vector_type{x, y, z});
    KVE_AppendResult(buffer, " // %f, %f, %f", x, y, z);
}

void kveinstr_setSpeed(char* parms, char* buffer) {
    (void)buffer;
    float s;
    if (!selHuman || !ReadDistance(parms, &s)) return;
    selHuman->speed = s;
}

void kveinstr_getSpeed(char* parms, char* buffer) {
    (void)parms;
    (void)buffer;
    if (!selHuman) return;
    gScriptVars.floats[0] = selHuman->speed;
}

void kveinstr_size(char* parms, char* buffer) {
    if (!selHuman || !selHuman->mdl) return;
    float s;
    if (Empty(parms))
        s = float(gScriptVars.floats[0]);
    else if (KVE_Scan(parms, KVE_Read::kFloat, &s) != 1)
        s = 0.0f;
    if (!std::isfinite(s)) return;
    if (s == 0.0f) {
        KVE_AppendResult(buffer, " // Nah, this sucks!");
        return;
    }
    if (s < 0.0f) {
        s = -s;
        KVE_AppendResult(buffer, " // No negative scale. Scaling %f instead.", s);
    }
    // The current size is kept in percent; a record that never had one is
    // at its model's own size.
    if (!Usable(selHuman->extra->tempf[0])) selHuman->extra->tempf[0] = 100.0f;
    const float factor = s / selHuman->extra->tempf[0];
    const vector_type before = selHuman->mdl->scalars;
    ScaleModelTo(selHuman, factor, factor, factor, 0);
    selHuman->extra->tempf[0] = s;
    // The per-axis factors stay those of the model as loaded, so that size3D
    // goes on from the size the object has now.
    selHuman->mdl->scalars = vector_type{before.x * factor, before.y * factor, before.z * factor};
}

void kveinstr_size3D(char* parms, char* buffer) {
    (void)buffer;
    if (!selHuman || !selHuman->mdl) return;
    float x, y, z;
    ReadTriple(parms, &x, &y, &z);
    const vector_type old = selHuman->mdl->scalars;
    const float wanted[3] = {x * 0.01f, y * 0.01f, z * 0.01f};
    const float current[3] = {old.x, old.y, old.z};
    float next[3], factor[3];
    for (int i = 0; i < 3; ++i) {
        // A wanted factor of 0 or below keeps the axis; so does an axis whose
        // current factor cannot be divided by.
        if (!Usable(wanted[i]) || !Usable(current[i])) {
            next[i] = current[i];
            factor[i] = 1.0f;
        } else {
            next[i] = wanted[i];
            factor[i] = wanted[i] / current[i];
        }
    }
    ScaleModelTo(selHuman, factor[0], factor[1], factor[2], 0);
    selHuman->mdl->scalars = vector_type{next[0], next[1], next[2]};
}

void kveinstr_egg(char* parms, char* buffer) {
    (void)buffer;
    float x = 1.0f, y = 1.0f, z = 1.0f, w = 1.0f;
    if (!Empty(parms)) KVE_Scan(parms, KVE_Read::kFourFloats, &x, &y, &z, &w);
    (void)w;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
    if (!selHuman) {
        gPlayerDimensions = vector_type{x, y, z};
        return;
    }
    if (selHuman->isScenery || !selHuman->mdl) return;
    vector_type& r = selHuman->mdl->eRadius;
    r = vector_type{r.x * x, r.y * y, r.z * z};
}
