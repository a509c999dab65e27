// The text instructions: text boxes (text), their colour (textcol), building
// fonts (buildfont) and choosing the current one (font).
#include <cmath>
#include <cstdio>

#include "KVE.h"
#include "render/KVE_Fonts.h"
#include "script/KVE_Scripts.h"
#include "script/operand_fields.h"

namespace {

// A box corner in whole pixels: truncated toward zero, NaN gives 0 and values
// beyond the int range are held at its ends.
int ToPixel(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return 2147483647;
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(value);
}

}  // namespace

// text ID,n,left,top,right,bottom: creates or updates the box with that ID,
// showing string register n in the current colour and font.
void kveinstr_textbox(char* parms, char* buffer) {
    if (!gCurFont) return;
    int id = gScriptVars.ints[0];
    int n = gScriptVars.ints[1];
    float corners[4];
    for (int i = 0; i < 4; ++i) corners[i] = static_cast<float>(gScriptVars.floats[i]);
    if (parms && parms[0])
        KVE_Scan(parms, KVE_Read::kTextBox, &id, &n, &corners[0], &corners[1], &corners[2], &corners[3]);
    if (KVE_RegIndex(n) < 0) n = 1;
    SetTextBox(id, gScriptVars.strings[n - 1], ToPixel(corners[0]), ToPixel(corners[1]), ToPixel(corners[2]),
               ToPixel(corners[3]));
}

// textcol r,g,b,a: the colour of text boxes set from now on.
void kveinstr_textcol(char* parms, char* buffer) {
    float c[4];
    if (parms && parms[0]) {
        for (int i = 0; i < 4; ++i) c[i] = gTextColor[i];
        KVE_Scan(parms, KVE_Read::kFourFloats, &c[0], &c[1], &c[2], &c[3]);
    } else {
        for (int i = 0; i < 4; ++i) c[i] = static_cast<float>(gScriptVars.floats[i]);
    }
    for (int i = 0; i < 4; ++i) gTextColor[i] = c[i];
}

// font "Arial12": makes the font of that signature current; an unknown
// signature leaves the current font as it is.
void kveinstr_font(char* parms, char* buffer) {
    char signature[kFontSignatureSize];
    if (!parms || KVE_Scan(parms, KVE_Read::kFontName, signature) != 1) return;
    if (font_type* font = GetFontBySignature(signature)) gCurFont = font;
}

// buildfont "Arial",12: builds the font of that face and point size.
void kveinstr_buildfont(char* parms, char* buffer) {
    char face[256];
    int size = 0;
    if (!parms || KVE_Scan(parms, KVE_Read::kFontFace, face, &size) != 2) return;
    BuildGLFont(face, size);
}
