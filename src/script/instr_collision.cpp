// Collision questions asked by scripts: poke and teampoke (what lies on a
// line), spherecoll (does a moving sphere touch something), intersect (does
// the current object's box overlap another object's box).
#include <cstdio>
#include <cstdlib>

#include "models/KVE_Models.h"
#include "script/KVE_Scripts.h"
#include "script/operand_fields.h"
#include "script/instr_vector_registers.h"
#include "world/KVE_Collision.h"
#include "world/KVE_Objects.h"

namespace {
// Runs a segment query from (f1, f2, f3) to (f4, f5, f6) with objects
// switched on or off, and writes its code to i(a) and, on a hit, the hit
// point to f(b)..f(b+2).
template <typename Query>
void RunPoke(int a, int b, int withObjects, Query query, char* buffer) {
    a = KVE_RegisterRun(a, 1);
    const int savedObjectPoke = gDoObjectPoke;
    gDoObjectPoke = withObjects;
    const int code = query(KVE_FloatsAt(1), KVE_FloatsAt(4));
    gPokeObject = nullptr;
    gDoObjectPoke = savedObjectPoke;
    gScriptVars.ints[a - 1] = code;
    if (code != 0) KVE_WriteFloats(b, vector_type{s1, s2, s3});
    KVE_AppendResult(buffer, " // %d", code);
}
}  // namespace

void kveinstr_poke(char* parms, char* buffer) {
    int a = 1, b = 1;
    char word[32] = "";
    if (parms) KVE_Scan(parms, KVE_Read::kPoke, &a, &b, word);
    const int withObjects = KVE_EqualString(word, "e") ? 0 : 1;
    RunPoke(a, b, withObjects, [](vector_type p, vector_type w) { return StandardCollision(p, w); }, buffer);
}

void kveinstr_teampoke(char* parms, char* buffer) {
    int a = 1, b = 1;
    char teamText[64] = "";
    if (parms) KVE_Scan(parms, KVE_Read::kTeamPoke, &a, &b, teamText);
    int team = gScriptVars.ints[0];
    if (teamText[0]) {
        // A compiled line's team number was read with its text.
        const KVE_FieldRead* kept = KVE_FindRead(parms, KVE_Read::kTeamPoke);
        team = kept ? kept->fields[2].i : std::atoi(teamText);
    }
    RunPoke(a, b, 1, [team](vector_type p, vector_type w) { return StandardTeamCollision(p, w, team); }, buffer);
}

void kveinstr_spherecoll(char* parms, char* buffer) {
    (void)buffer;
    int b = 1, n = 1;
    KVE_ScanTwoInts(parms, &b, &n);
    b = KVE_RegisterRun(b, 1);
    const vector_type from = KVE_FloatsAt(1), to = KVE_FloatsAt(4);
    const vector_type dir{to.x - from.x, to.y - from.y, to.z - from.z};
    vector_type dirToColl{0, 0, 0}, contact{0, 0, 0}, newDirection{0, 0, 0};
    const int result = StandardObjectCollision(selHuman, dir, &dirToColl, &contact, &newDirection);
    gScriptVars.bools[b - 1] = result;
    if (result) KVE_WriteFloats(n, contact);
}

void kveinstr_intersect(char* parms, char* buffer) {
    (void)buffer;
    int a = 1, c = -5, m = -5;
    if (parms) KVE_Scan(parms, KVE_Read::kThreeInts, &a, &c, &m);
    if (a < 1 || a > kRegisterCount) a = 1;
    gScriptVars.ints[a - 1] = 0;
    if (!selHuman || !selHuman->mdl) return;

    vector_type lo = selHuman->mdl->newBoxMin, hi = selHuman->mdl->newBoxMax;
    if (m >= 1 && m <= kRegisterCount) {
        const float grow = float(gScriptVars.floats[m - 1]);
        lo = vector_type{lo.x - grow, lo.y - grow, lo.z - grow};
        hi = vector_type{hi.x + grow, hi.y + grow, hi.z + grow};
    }
    auto overlaps = [&](human_being* other) {
        if (!other || !other->mdl) return false;
        if (!ix_box_box_aligned(lo, hi, other->mdl->newBoxMin, other->mdl->newBoxMax)) return false;
        gHitPerson = other;
        gScriptVars.ints[a - 1] = 2;
        return true;
    };
    if (c >= 1 && c <= kRegisterCount) {
        // A name that matches no object has no box to overlap.
        overlaps(GetHumanByName(gScriptVars.strings[c - 1]));
        return;
    }
    if (!baseHuman) return;
    for (human_being* h = baseHuman->next; h; h = h->next) {
        if (h == selHuman || h->objectType == 2 || h->HUD) continue;
        if (overlaps(h)) return;
    }
}
