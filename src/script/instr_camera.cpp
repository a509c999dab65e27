// Instructions for the camera projection, the background and fog colours,
// and the display mode.
#include <cstdio>

#include "script/KVE_Scripts.h"
#include "script/operand_fields.h"
#include "shell/KVE_Frame.h"
#include "shell/KVE_win_types.h"

namespace {
bool Empty(const char* parms) { return !parms || !parms[0]; }

// Three colour components: "%f,%f,%f", or f1 to f3 for the empty text.
// Components that are not given keep the values in c.
void ColourOperand(const char* parms, float c[3]) {
    if (Empty(parms)) {
        for (int k = 0; k < 3; ++k) c[k] = (float)gScriptVars.floats[k];
        return;
    }
    KVE_Scan(parms, KVE_Read::kThreeFloats, &c[0], &c[1], &c[2]);
}
}  // namespace

void kveinstr_backcol(char* parms, char* buffer) {
    float c[3] = {backCol.x, backCol.y, backCol.z};
    ColourOperand(parms, c);
    backCol = {c[0], c[1], c[2]};
}

void kveinstr_fogcol(char* parms, char* buffer) {
    float c[3] = {fogColor[0], fogColor[1], fogColor[2]};
    ColourOperand(parms, c);
    for (int k = 0; k < 3; ++k) fogColor[k] = c[k];
}

void kveinstr_fov(char* parms, char* buffer) {
    int n = 1;
    KVE_ScanInt(parms, &n);
    if (n < 1) n = 1;
    const int r = KVE_RegIndex(n);
    if (r < 0) return;
    gFOV = (float)gScriptVars.floats[r];
    LoadPerspectiveProjection();
}

void kveinstr_ortho(char* parms, char* buffer) {
    if (parms) KVE_Scan(parms, KVE_Read::kFourFloats, &gIsoSizes[0], &gIsoSizes[1], &gIsoSizes[2], &gIsoSizes[3]);
    LoadOrthographicProjection();
}

void kveinstr_fullscreen(char* parms, char* buffer) {}
