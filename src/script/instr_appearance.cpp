// Instructions that change how the current object looks: the colours,
// transparency, shading, shininess, wire width and texture of its model's
// materials, its display flags, and the level tint.
#include <cstdio>
#include <cstring>

#include "models/KVE_Models.h"
#include "render/KVE_Textures.h"
#include "script/KVE_Scripts.h"
#include "script/operand_fields.h"
#include "script/instr_words.h"
#include "shell/KVE_Frame.h"
#include "shell/KVE_win_types.h"

namespace {

// Script instructions that set fields of one material of the selected object's model, the object's
// display flags and the level's base colour. Most take either operand text or, when the text is
// empty, the registers i1, f1 onward and b1. With text, the material number is read first and that
// material's current values are loaded before the full scan, so values the text leaves out keep
// what they had. Each lookup goes through KVE_SelectedMaterial, and a null result ends the
// instruction with nothing changed.
kvnmtrl* Material(int m) { return KVE_SelectedMaterial(m); }

bool Empty(const char* parms) { return !parms || !parms[0]; }

// A "true"-or-other flag; the empty text reads b1.
int FlagOperand(const char* parms) {
    // b1 is element 0 of the bool bank; any nonzero value counts as true.
    if (Empty(parms)) return gScriptVars.bools[0] ? 1 : 0;
    return KVE_IsWord(parms, "true");
}

// The material number in front of the operand text: "%d"; 0 when missing.
int MaterialNumber(const char* parms) {
    int m = 0;
    KVE_ScanInt(parms, &m);
    return m;
}

}  // namespace

void kveinstr_col(char* parms, char* buffer) {
    int m;
    float rgb[3];
    // The register path loads nothing from the material, so all three components come from f1 to
    // f3; a material number below 1 is clamped after the branch.
    if (Empty(parms)) {
        m = gScriptVars.ints[0];
        for (int k = 0; k < 3; ++k) rgb[k] = (float)gScriptVars.floats[k];
    } else {
        m = MaterialNumber(parms);
        // The clamp lets the current colour be read from material 1. For "0,1,0,0" the scan sets m
        // back to 0, and the clamp below turns it into 1 again, so material 1 becomes red.
        if (m < 1) m = 1;
        kvnmtrl* cur = Material(m);
        if (!cur) return;
        rgb[0] = cur->red, rgb[1] = cur->green, rgb[2] = cur->blue;
        // Text without a material number changes nothing.
        if (KVE_Scan(parms, KVE_Read::kIntThreeFloats, &m, &rgb[0], &rgb[1], &rgb[2]) < 1) return;
    }
    if (m < 1) m = 1;
    kvnmtrl* mat = Material(m);
    if (!mat) return;
    mat->red = rgb[0];
    mat->green = rgb[1];
    mat->blue = rgb[2];
    // mapType goes back to 0, replacing the 4 that tex and anim set.
    mat->mapType = 0;
}

void kveinstr_alpha(char* parms, char* buffer) {
    int m;
    float a;
    if (Empty(parms)) {
        m = gScriptVars.ints[0];
        // Only 0 becomes 1 here; a negative i1 goes to the lookup unchanged.
        if (m == 0) m = 1;
        a = (float)gScriptVars.floats[0];
    } else {
        m = MaterialNumber(parms);
        // Outside 1..8 the number falls back to 1 for both reading and writing. Because the scan
        // below writes into given, "12,0.5" sets alpha 0.5 on material 1.
        if (m < 1 || m > 8) m = 1;
        kvnmtrl* cur = Material(m);
        if (!cur) return;
        a = cur->alpha;
        int given = m;
        KVE_Scan(parms, KVE_Read::kIntFloat, &given, &a);
    }
    kvnmtrl* mat = Material(m);
    if (!mat) return;
    mat->alpha = a;
    // Every alpha change also sets transparencyMode to 1, whatever the new value is.
    mat->transparencyMode = 1;
}

namespace {

// One float field of a material: "%d,%f" material and value, or i1 and f1
// for the empty text. A value that is not given keeps the current one.
void SetMaterialFloat(const char* parms, float kvnmtrl::*field) {
    int m = gScriptVars.ints[0];
    float value = (float)gScriptVars.floats[0];
    if (!Empty(parms)) {
        m = MaterialNumber(parms);
        kvnmtrl* cur = Material(m);
        if (!cur) return;
        value = cur->*field;
        // The scan may overwrite m with the same number MaterialNumber read. A value that is
        // missing leaves the current field value in place.
        KVE_Scan(parms, KVE_Read::kIntFloat, &m, &value);
    }
    // m is not clamped here, so 0 or an unknown number writes only if Material returns a material.
    if (kvnmtrl* mat = Material(m)) mat->*field = value;
}

}  // namespace

void kveinstr_shininess(char* parms, char* buffer) { SetMaterialFloat(parms, &kvnmtrl::matShininess); }

void kveinstr_smooth(char* parms, char* buffer) {
    int m = gScriptVars.ints[0];
    int on = gScriptVars.bools[0] ? 1 : 0;
    if (!Empty(parms)) {
        m = MaterialNumber(parms);
        // The flag is the word after the first comma. Text with no comma turns smoothing off.
        const char* comma = std::strchr(parms, ',');
        on = comma && KVE_IsWord(comma + 1, "true");
    }
    if (kvnmtrl* mat = Material(m)) mat->shadeModel = on ? 1 : 0;
}

void kveinstr_wire(char* parms, char* buffer) {
    // With no object selected, the whole text is a true/false flag for gWireMesh. With one
    // selected, it is a material number and a wire width.
    if (!selHuman) {
        gWireMesh = KVE_IsWord(parms, "true") ? 1 : 0;
        return;
    }
    SetMaterialFloat(parms, &kvnmtrl::wireSize);
}

void kveinstr_emission(char* parms, char* buffer) {
    int m = gScriptVars.ints[0];
    float c[4];
    for (int k = 0; k < 4; ++k) c[k] = (float)gScriptVars.floats[k];
    if (!Empty(parms)) {
        m = MaterialNumber(parms);
        kvnmtrl* cur = Material(m);
        if (!cur) return;
        // The current four emission components are the defaults for any the scan does not find.
        std::memcpy(c, cur->matEmission, sizeof c);
        KVE_Scan(parms, KVE_Read::kIntFourFloats, &m, &c[0], &c[1], &c[2], &c[3]);
    }
    if (kvnmtrl* mat = Material(m)) std::memcpy(mat->matEmission, c, sizeof c);
}

void kveinstr_tex(char* parms, char* buffer) {
    int m = gScriptVars.ints[0];
    char name[1024] = "";
    if (Empty(parms)) {
        KVE_CopyString(name, gScriptVars.strings[0]);
    } else {
        m = MaterialNumber(parms);
        const char* comma = std::strchr(parms, ',');
        // The text must be a material number, a comma and a quoted name. Anything else changes no
        // material.
        if (!comma || KVE_ScanQuotedName(comma + 1, name, sizeof name, nullptr) < 1) return;
    }
    kvnmtrl* mat = Material(m);
    if (!mat) return;
    // The lookup result is stored whatever it is, and the material switches to texture mode 4.
    mat->materialTexture = GetTextureByName(name);
    mat->mapType = 4;
}

void kveinstr_hud(char* parms, char* buffer) {
    if (selHuman) selHuman->HUD = FlagOperand(parms);
}

void kveinstr_lux(char* parms, char* buffer) {
    if (selHuman) selHuman->lux = FlagOperand(parms);
}

void kveinstr_rgb(char* parms, char* buffer) {
    // Starting from the current base colour lets text with fewer than three numbers keep the
    // missing components.
    float c[3] = {baseCol1, baseCol2, baseCol3};
    if (Empty(parms)) {
        for (int k = 0; k < 3; ++k) c[k] = (float)gScriptVars.floats[k];
    } else {
        KVE_Scan(parms, KVE_Read::kThreeFloats, &c[0], &c[1], &c[2]);
    }
    baseCol1 = c[0];
    baseCol2 = c[1];
    baseCol3 = c[2];
}

void kveinstr_boxbones(char* parms, char* buffer) {}
