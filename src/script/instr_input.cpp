// Input instructions: key tests against the key map, the left mouse button,
// and the pick ray under the mouse pointer.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/KVE_Scripts.h"
#include "script/operand_fields.h"
#include "shell/KVE_win_types.h"

namespace {
// Longest key field: a quote and a character, "%" and two digits, or a
// three-digit code.
constexpr size_t kKeyFieldMax = 3;

// Lowercase ASCII letters become capitals so "a" and "A" name one key; other values pass through.
char UpperLetter(int c) { return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : (char)c; }

bool ParseWholeNumber(const char* text, int* out) {
    // Empty text must be refused here, because strtol returns 0 with end on the terminator, which
    // the check below would accept.
    if (!*text) return false;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (*end != '\0' || v < 0 || v > 255) return false;
    *out = (int)v;
    return true;
}

// The virtual key named by a key field, or -1 when the field names none.
int KeyFromField(const char* field) {
    // A quote and a character give that character capitalised, so a quote then a gives 65; a lone
    // quote names no key.
    if (field[0] == '"') {
        if (field[1] == '\0') return -1;
        return (unsigned char)UpperLetter((unsigned char)field[1]);
    }
    int code = 0;
    if (field[0] == '%') {
        // Codes 0..127 go through ConvertSpecialMacToWinKey; the unsigned char cast keeps every
        // result in 0..255, so -1 only ever means refusal.
        if (!ParseWholeNumber(field + 1, &code) || code > 127) return -1;
        return (unsigned char)ConvertSpecialMacToWinKey((char)code);
    }
    // A bare number 0..255 is the key itself, with 97..122 folded to 65..90, so "97" tests the
    // same key as "65".
    if (!ParseWholeNumber(field, &code)) return -1;
    return (unsigned char)UpperLetter(code);
}

// The state test of a mode letter: "n" pressed this frame, "o" released
// this frame, anything else held.
int TestKey(int vk, char mode) {
    if (mode == 'n') return IsKeyDownNow(vk);
    if (mode == 'o') return ReleasedKey(vk);
    return IsKeyDown(vk) ? 1 : 0;
}
}  // namespace

// vk starts at -1 so every early return names no key; register and mode keep the caller's values
// unless sscanf reads them.
void KVE_ReadKeyOperands(const char* parms, int* vk, int* reg, char* mode) {
    *vk = -1;
    const char* comma = std::strchr(parms, ',');
    const size_t fieldLen = comma ? (size_t)(comma - parms) : std::strlen(parms);
    // Longer key fields are refused.
    if (fieldLen == 0 || fieldLen > kKeyFieldMax) return;
    // The length check above keeps the copy and its terminator inside this buffer; "%128", four
    // characters, never reaches parsing.
    char field[kKeyFieldMax + 1];
    std::memcpy(field, parms, fieldLen);
    field[fieldLen] = '\0';
    if (comma) std::sscanf(comma + 1, "%d,%c", reg, mode);
    *vk = KeyFromField(field);
}

void kveinstr_key(char* parms, char* buffer) {
    (void)buffer;
    if (!parms) return;
    int vk = -1;
    int reg = 1;
    char mode = 'h';
    if (const KVE_FieldRead* r = KVE_FindRead(parms, KVE_Read::kKey)) {
        vk = r->fields[0].i;
        reg = r->fields[1].i;
        mode = r->fields[2].c;
    } else {
        KVE_ReadKeyOperands(parms, &vk, &reg, &mode);
    }
    const int n = KVE_RegIndex(reg);
    // An unknown key or a register outside the bank leaves the register as it was.
    if (n < 0 || vk < 0) return;
    gScriptVars.bools[n] = TestKey(vk, mode);
}

void kveinstr_click(char* parms, char* buffer) {
    int reg = 1;
    char mode = 'h';
    if (parms && parms[0]) KVE_Scan(parms, KVE_Read::kIntChar, &reg, &mode);
    const int n = KVE_RegIndex(reg);
    if (n < 0) return;
    int result;
    if (mode == 'n')
        result = gMouseButtons[0] && !gOldMouseButtons[0];
    else if (mode == 'o')
        result = !gMouseButtons[0] && gOldMouseButtons[0];
    else
        result = gMouseButtons[0] != 0;
    gScriptVars.bools[n] = result ? 1 : 0;
    KVE_AppendResult(buffer, "%s", result ? " // true" : " // false");
}

void kveinstr_mouse(char* parms, char* buffer) {
    (void)parms;
    Point pt;
    // With doMouseView the ray passes through the screen centre instead of the cursor: a
    // screenRect from 0,0 to 640,480 gives (320, 240).
    if (doMouseView) {
        pt = {(screenRect.right - screenRect.left) / 2, (screenRect.bottom - screenRect.top) / 2};
    } else {
        KVE_GetCursorPos(&pt);
        GlobalToLocal(&pt);
    }
    Set3DProjectionMatrix();
    SetStandardMatrix();
    GLint viewport[4] = {0, 0, 0, 0};
    GLdouble modelview[16], projection[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    const double wx = pt.x;
    // GL window rows count up from the bottom while pt rows count down from the top: with a
    // viewport height of 600, pt.y 100 becomes 500.
    const double wy = (double)viewport[3] - pt.y;
    GLdouble nx, ny, nz, fx, fy, fz;
    // Depths 0 and 1 give points on the near and far planes; if either unprojection fails, f1..f6
    // keep their values.
    if (gluUnProject(wx, wy, 0.0, modelview, projection, viewport, &nx, &ny, &nz) != GL_TRUE ||
        gluUnProject(wx, wy, 1.0, modelview, projection, viewport, &fx, &fy, &fz) != GL_TRUE)
        return;
    double* f = gScriptVars.floats;
    f[0] = nx;
    f[1] = ny;
    f[2] = nz;
    f[3] = fx;
    f[4] = fy;
    f[5] = fz;
    KVE_AppendResult(buffer, " // %f,%f,%f,%f,%f,%f", f[0], f[1], f[2], f[3], f[4], f[5]);
}
