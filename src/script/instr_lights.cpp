// Instructions for the eight lights: choosing one, switching it, its colours,
// attenuation and spot; ambient, diffuse and specular act on a material of
// the current object instead while no light is selected.
#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "models/KVE_Models.h"
#include "script/KVE_Scripts.h"
#include "script/operand_fields.h"
#include "script/instr_words.h"
#include "shell/KVE_Frame.h"

namespace {

bool Empty(const char* parms) { return !parms || !parms[0]; }

// A selectedLight outside 0..kNumLights-1 falls back to the first light, so the GL_LIGHT0 offset
// stays in range.
int LightIndex() { return (selectedLight >= 0 && selectedLight < kNumLights) ? selectedLight : 0; }

kvnmtrl* Material(int m) { return KVE_SelectedMaterial(m); }

// Sets one colour of the selected light, or of a material of the current
// object. which: GL_AMBIENT, GL_DIFFUSE or GL_SPECULAR.
void LightOrMaterialColour(const char* parms, GLenum which) {
    // Without operands the colour comes from f1..f4.
    float c[4];
    for (int k = 0; k < 4; ++k) c[k] = (float)gScriptVars.floats[k];
    // selectionType 1 is set by kveinstr_light; any other value sends the colour to a material
    // instead.
    if (selectionType == 1) {
        if (!Empty(parms)) {
            // Components that are not given keep the light's current ones.
            glGetLightfv(GL_LIGHT0 + LightIndex(), which, c);
            // When the text yields no number the light is left unchanged.
            if (KVE_Scan(parms, KVE_Read::kFourFloats, &c[0], &c[1], &c[2], &c[3]) < 1) return;
        }
        glLightfv(GL_LIGHT0 + LightIndex(), which, c);
        return;
    }
    int m = gScriptVars.ints[0];
    kvnmtrl* mat = nullptr;
    if (!Empty(parms)) {
        // The index is read first only to find which material's colour to preload; the full rescan
        // below then overwrites just the components given, so "2,0.5" sets red of material 2 and
        // keeps the rest.
        KVE_Scan(parms, KVE_Read::kInt, &m);
        mat = Material(m);
        if (!mat) return;
        const float* cur = which == GL_AMBIENT ? mat->matAmbient
                           : which == GL_DIFFUSE ? mat->matDiffuse
                                                 : mat->matSpecular;
        std::memcpy(c, cur, sizeof c);
        KVE_Scan(parms, KVE_Read::kIntFourFloats, &m, &c[0], &c[1], &c[2], &c[3]);
    }
    // Without operands the material index is i1; an index for which KVE_SelectedMaterial gives
    // null changes nothing.
    mat = Material(m);
    if (!mat) return;
    float* dst = which == GL_AMBIENT ? mat->matAmbient : which == GL_DIFFUSE ? mat->matDiffuse : mat->matSpecular;
    std::memcpy(dst, c, sizeof c);
}

}  // namespace

void kveinstr_ambient(char* parms, char* buffer) { LightOrMaterialColour(parms, GL_AMBIENT); }
void kveinstr_diffuse(char* parms, char* buffer) { LightOrMaterialColour(parms, GL_DIFFUSE); }
void kveinstr_specular(char* parms, char* buffer) { LightOrMaterialColour(parms, GL_SPECULAR); }

void kveinstr_light(char* parms, char* buffer) {
    if (KVE_IsWord(parms, "none")) {
        selectionType = 0;
        return;
    }
    int n = gScriptVars.ints[0];
    if (!Empty(parms) && !KVE_ScanInt(parms, &n)) return;
    // Light numbers wrap into 1..8, below 1 as well as above 8.
    const long index = ((static_cast<long>(n) - 1) % kNumLights + kNumLights) % kNumLights;
    selectedLight = static_cast<int>(index);
    selectionType = 1;
}

void kveinstr_lighton(char* parms, char* buffer) {
    // Empty text uses b1; with text only the word "true" switches the light on and any other word
    // switches it off.
    const int on = Empty(parms) ? (gScriptVars.bools[0] != 0) : KVE_IsWord(parms, "true");
    if (on)
        glEnable(GL_LIGHT0 + LightIndex());
    else
        glDisable(GL_LIGHT0 + LightIndex());
}

void kveinstr_attenuation(char* parms, char* buffer) {
    int kind = gScriptVars.ints[0];
    float value = (float)gScriptVars.floats[0];
    if (!Empty(parms)) {
        // A kind given without a value sets that attenuation to 1.
        value = 1.0f;
        if (KVE_Scan(parms, KVE_Read::kIntFloat, &kind, &value) < 1) return;
    }
    // The three attenuation enums are consecutive, so kinds 0, 1, 2 pick constant, linear,
    // quadratic, and other kinds wrap: 4 gives linear, -1 quadratic.
    const int k = ((kind % 3) + 3) % 3;
    glLightf(GL_LIGHT0 + LightIndex(), GL_CONSTANT_ATTENUATION + k, value);
}

void kveinstr_spotlight(char* parms, char* buffer) {
    const int light = LightIndex();
    float v[5];
    for (int k = 0; k < 5; ++k) v[k] = (float)gScriptVars.floats[k];
    if (!Empty(parms)) {
        // Given operands, missing components keep the stored direction and the light's current
        // cutoff and exponent.
        v[0] = LightSpotDirections[light][0];
        v[1] = LightSpotDirections[light][1];
        v[2] = LightSpotDirections[light][2];
        glGetLightfv(GL_LIGHT0 + light, GL_SPOT_CUTOFF, &v[3]);
        glGetLightfv(GL_LIGHT0 + light, GL_SPOT_EXPONENT, &v[4]);
        KVE_Scan(parms, KVE_Read::kFiveFloats, &v[0], &v[1], &v[2], &v[3], &v[4]);
    }
    // The direction is kept in LightSpotDirections as well as handed to GL, since only that copy
    // is read back above.
    for (int k = 0; k < 3; ++k) LightSpotDirections[light][k] = v[k];
    glLightfv(GL_LIGHT0 + light, GL_SPOT_DIRECTION, LightSpotDirections[light]);
    glLightf(GL_LIGHT0 + light, GL_SPOT_CUTOFF, v[3]);
    glLightf(GL_LIGHT0 + light, GL_SPOT_EXPONENT, v[4]);
}
