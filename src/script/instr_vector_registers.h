// Float-register vectors of the movement, vector and collision instructions:
// the first register of a run, limited to the bank, and three floats read
// from or written to consecutive registers.
#pragma once

#include "KVE.h"
#include "script/KVE_Scripts.h"

// First of `count` consecutive registers: below 1 becomes 1, and numbers that
// would reach past register 16 are limited.
inline int KVE_RegisterRun(int n, int count) {
    if (n < 1) return 1;
    if (n > kRegisterCount - count + 1) return kRegisterCount - count + 1;
    return n;
}

// f(first), f(first+1), f(first+2); first must leave room for three.
inline vector_type KVE_FloatsAt(int first) {
    const int i = first - 1;
    return vector_type{float(gScriptVars.floats[i]), float(gScriptVars.floats[i + 1]),
                       float(gScriptVars.floats[i + 2])};
}

// f(n), f(n+1), f(n+2) = v, with n limited to the bank.
inline void KVE_WriteFloats(int n, vector_type v) {
    const int i = KVE_RegisterRun(n, 3) - 1;
    gScriptVars.floats[i] = v.x;
    gScriptVars.floats[i + 1] = v.y;
    gScriptVars.floats[i + 2] = v.z;
}
