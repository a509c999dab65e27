// The font list, the current font and text colour, and the text insertion
// point shared by the string drawing.
#include "KVE.h"
#include "render/KVE_Fonts.h"

font_type baseFont = {};
font_type* fontPtr = nullptr;
font_type* gCurFont = nullptr;
int gInsertionPoint_h = 0;
int gInsertionPoint_v = 0;
float gTextColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};

font_type* GetFontBySignature(const char* signature) {
    if (!signature) return nullptr;
    for (fontPtr = baseFont.next; fontPtr; fontPtr = fontPtr->next)
        if (KVE_EqualString(fontPtr->signature, signature)) return fontPtr;
    return nullptr;
}

namespace {
// Fonts live for the whole run; only a reset of the engine frees them. Their
// textures belong to whatever GL context built them and are not touched here.
void ResetFonts() {
    font_type* f = baseFont.next;
    while (f) {
        font_type* next = f->next;
        delete f;
        f = next;
    }
    baseFont = font_type{};
    fontPtr = nullptr;
    gCurFont = nullptr;
    gInsertionPoint_h = 0;
    gInsertionPoint_v = 0;
    gTextColor[0] = gTextColor[1] = gTextColor[2] = gTextColor[3] = 1.0f;
}
KVE_ResetRegistration gResetFonts(ResetFonts);
}  // namespace
