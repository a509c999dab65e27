// KVEDrawString: lays a string out from the insertion point, one textured quad
// per character, breaking lines at CR and LF and wrapping character by
// character at the right border.
#include <GL/gl.h>

#include "render/KVE_Fonts.h"

void KVEDrawString(const char* theString, font_type* theFont, int rightborder, int /*unused*/) {
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    if (!theString || !theFont) return;

    const int s = theFont->fontSize;
    const int lineStart = gInsertionPoint_h;
    int h = gInsertionPoint_h;
    int v = gInsertionPoint_v;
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
        const int w = theFont->int_lengths[c];
        if (h + w > rightborder) {
            v += s + s / 2;
            h = lineStart;
        }
        const float* u = theFont->u[c];
        const float* tv = theFont->v[c];
        glBegin(GL_QUADS);
        glTexCoord2f(u[0], tv[0]);
        glVertex2i(h, v - 2 * s + 1);
        glTexCoord2f(u[1], tv[0]);
        glVertex2i(h + w, v - 2 * s + 1);
        glTexCoord2f(u[1], tv[1]);
        glVertex2i(h + w, v + s - 1);
        glTexCoord2f(u[0], tv[1]);
        glVertex2i(h, v + s - 1);
        glEnd();
        h += w;
    }
    gInsertionPoint_h = h;
    gInsertionPoint_v = v;
}
