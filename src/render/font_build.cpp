// BuildGLFont: a font of a face name and point size, rasterised once into two
// 256 x 256 RGBA textures (codes 0-127 and 128-255).
#include <GL/gl.h>
#include <SDL.h>

#include <cstdio>
#include <vector>

#include "KVE.h"
#include "render/KVE_Fonts.h"
#include "script/KVE_Scripts.h"

namespace {

constexpr int kMaxFontSize = 255;  // points; larger cells would not fit the grid anyway

int DisplayDPI() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        float vdpi = 0.0f;
        if (SDL_GetDisplayDPI(0, nullptr, nullptr, &vdpi) == 0 && vdpi >= 1.0f && vdpi < 10000.0f)
            return static_cast<int>(vdpi + 0.5f);
    }
    return 96;
}

unsigned int MakeFontTexture(const unsigned char* rgba) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The rectangles of the first row of cells reach above the texture, and a
    // row of wide glyphs can run past its right edge. Repeating would show the
    // glyphs of the far side of the texture there; a transparent border shows
    // nothing.
    static const GLfloat kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, kTransparent);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kFontTextureSize, kFontTextureSize, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba);
    return tex;
}

void Report(const char* format, const char* name, int size) {
    char msg[1024];
    std::snprintf(msg, sizeof msg, format, name, size);
    OutputToConsole(msg);
}

}  // namespace

int FontPixelSize(int pointSize) {
    // The platform's multiply-divide: rounded to the nearest pixel.
    long long scaled = static_cast<long long>(pointSize) * DisplayDPI();
    return static_cast<int>(scaled >= 0 ? (scaled + 36) / 72 : (scaled - 36) / 72);
}

font_type* BuildGLFont(const char* fontName, int fontSize) {
    if (!fontName) return nullptr;
    char signature[kFontSignatureSize];
    std::snprintf(signature, sizeof signature, "%s%d", fontName, fontSize);
    if (font_type* existing = GetFontBySignature(signature)) return existing;

    if (fontSize < 1 || fontSize > kMaxFontSize) {
        Report("//Font \"%s\" cannot be built at size %d (sizes run from 1 to 255).\n", fontName,
               fontSize);
        return nullptr;
    }
    char file[kPathSize];
    int faceIndex = 0;
    if (!FindFontFile(fontName, file, sizeof file, &faceIndex)) {
        Report("//Font \"%s\" (size %d) was not found on this system.\n", fontName, fontSize);
        return nullptr;
    }
    FontFace* face = OpenFontFace(file, faceIndex, FontPixelSize(fontSize));
    if (!face) {
        Report("//Font \"%s\" (size %d) could not be read.\n", fontName, fontSize);
        return nullptr;
    }

    font_type* font = new font_type{};
    KVE_CopyString(font->signature, signature);
    font->fontSize = fontSize;

    // Textures need a GL context; without one (a test or a tool) the metrics
    // are still built and the texture names stay 0.
    const bool haveGL = SDL_GL_GetCurrentContext() != nullptr;
    std::vector<unsigned char> rgba(static_cast<size_t>(kFontTextureSize) * kFontTextureSize * 4);
    RasteriseFontCodes(face, 0, font, rgba.data());
    if (haveGL) font->theTexture = MakeFontTexture(rgba.data());
    RasteriseFontCodes(face, 128, font, rgba.data());
    if (haveGL) font->theTexture2 = MakeFontTexture(rgba.data());
    CloseFontFace(face);

    font_type* last = &baseFont;
    while (last->next) last = last->next;
    last->next = font;
    return font;
}
