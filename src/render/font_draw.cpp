// KVEDrawString: lays a string out from the insertion point, one textured quad
// per character, breaking lines at CR and LF and wrapping character by
// character at the right border.
#include <GL/gl.h>

#include <climits>

#include "render/KVE_Fonts.h"

namespace {
// The insertion point is an int; text placed near the ends of its range
// would otherwise overflow while it is laid out.
int ClampToInt(long long value) {
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}
}  // namespace

void KVEDrawString(const char* theString, font_type* theFont, int rightborder, int /*unused*/) {
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    if (!theString || !theFont) return;

    const long long s = theFont->fontSize;
    const long long lineStart = gInsertionPoint_h;
    long long h = gInsertionPoint_h;
    long long v = gInsertionPoint_v;
    GLuint bound = 0;
    bool haveBound = false;

    for (const char* p = theString; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\n' || c == '\r') {
            v += s + s / 2;
            h = lineStart;
            continue;
        }
        const GLuint tex = c < 128 ? theFont->theTexture : theFont->theTexture2;
        if (!haveBound || tex != bound) {
            glBindTexture(GL_TEXTURE_2D, tex);
            bound = tex;
            haveBound = true;
        }
        const long long w = theFont->int_lengths[c];
        if (h + w > rightborder) {
            v += s + s / 2;
            h = lineStart;
        }
        const float* u = theFont->u[c];
        const float* tv = theFont->v[c];
        const double left = static_cast<double>(h), right = static_cast<double>(h + w);
        double top = static_cast<double>(v - 2 * s + 1), bottom = static_cast<double>(v + s - 1);
        // The character's rectangle reaches size - 1 rows above its cell top
        // and 2 size - 1 below it; at larger sizes that is more than the
        // texel rows its row of cells owns, and the rest holds the glyphs of
        // the rows above and below. Only the owned rows are drawn, at the
        // same place on screen.
        double t0 = tv[0], t1 = tv[1];
        const double ownTop = static_cast<double>(theFont->offsets_v[c]);
        const double ownBottom = ownTop + static_cast<double>(kFontRowPitch) / kFontTextureSize;
        if (t1 > t0) {
            const double screenPerTexel = (bottom - top) / (t1 - t0);
            if (t0 < ownTop) {
                top += (ownTop - t0) * screenPerTexel;
                t0 = ownTop;
            }
            if (t1 > ownBottom) {
                bottom -= (t1 - ownBottom) * screenPerTexel;
                t1 = ownBottom;
            }
        }
        if (t1 > t0) {
            glBegin(GL_QUADS);
            glTexCoord2d(u[0], t0);
            glVertex2d(left, top);
            glTexCoord2d(u[1], t0);
            glVertex2d(right, top);
            glTexCoord2d(u[1], t1);
            glVertex2d(right, bottom);
            glTexCoord2d(u[0], t1);
            glVertex2d(left, bottom);
            glEnd();
        }
        h += w;
    }
    gInsertionPoint_h = ClampToInt(h);
    gInsertionPoint_v = ClampToInt(v);
}
