// The author's overlay (--overlay): frames per second, the last frame's
// time, the number of objects and the triangles drawn, in the top-left
// corner over the picture. Drawn with a small built-in block font, so it
// needs no font file and does not touch the game's fonts.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "KVE.h"
#include "render/KVE_Overlay.h"

bool gShowOverlay = false;

namespace {
void ResetOverlay() { gShowOverlay = false; }
KVE_ResetRegistration gResetOverlay(ResetOverlay);

// Glyphs of 3 x 5 cells, one row a number, bit 2 the left cell.
struct Glyph {
    char c;
    unsigned char rows[5];
};
const Glyph kGlyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 3, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'.', {0, 0, 0, 0, 2}}, {'F', {7, 4, 6, 4, 4}},
    {'P', {6, 5, 6, 4, 4}}, {'S', {7, 4, 7, 1, 7}}, {'M', {5, 7, 7, 5, 5}}, {'O', {7, 5, 5, 5, 7}},
    {'B', {6, 5, 6, 5, 6}}, {'J', {1, 1, 1, 5, 7}}, {'T', {7, 2, 2, 2, 2}}, {'R', {6, 5, 6, 5, 5}},
    {'I', {7, 2, 2, 2, 7}},
};
constexpr int kCell = 2;                  // pixels per glyph cell
constexpr int kAdvance = 4 * kCell;       // glyph width plus a gap
constexpr int kLineHeight = 7 * kCell;    // glyph height plus a gap
constexpr int kMargin = 4;

const Glyph* Find(char c) {
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return &g;
    return nullptr;  // a blank
}

void DrawText(const char* text, int x, int y) {
    for (; *text; ++text, x += kAdvance) {
        const Glyph* g = Find(*text);
        if (!g) continue;
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col) {
                if (!(g->rows[row] & (4 >> col))) continue;
                const int px = x + col * kCell, py = y + row * kCell;
                glVertex2i(px, py);
                glVertex2i(px + kCell, py);
                glVertex2i(px + kCell, py + kCell);
                glVertex2i(px, py + kCell);
            }
    }
}
}  // namespace

void KVE_FormatOverlay(const KVE_OverlayFigures& f, char lines[kOverlayLines][32]) {
    std::snprintf(lines[0], 32, "FPS %.1f", f.fps < 0 ? 0.0 : (double)f.fps);
    std::snprintf(lines[1], 32, "MS %lu", f.frameMs);
    std::snprintf(lines[2], 32, "OBJ %ld", f.objects);
    std::snprintf(lines[3], 32, "TRI %lu", f.triangles);
}

void KVE_DrawOverlay(const KVE_OverlayFigures& f, int screenWidth, int screenHeight) {
    char lines[kOverlayLines][32];
    KVE_FormatOverlay(f, lines);
    size_t longest = 0;
    for (auto& l : lines) longest = std::max(longest, std::strlen(l));

    // 2D pixels from the top-left corner, over everything, unlit and
    // untextured; the state is given back as the frame left it.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, screenWidth > 0 ? screenWidth : 1, screenHeight > 0 ? screenHeight : 1, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_FOG);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GLboolean vertexArray = glIsEnabled(GL_VERTEX_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);

    const int w = kMargin * 2 + (int)longest * kAdvance;
    const int h = kMargin * 2 + kOverlayLines * kLineHeight;
    glColor4f(0.0f, 0.0f, 0.0f, 0.6f);
    glBegin(GL_QUADS);
    glVertex2i(0, 0);
    glVertex2i(w, 0);
    glVertex2i(w, h);
    glVertex2i(0, h);
    glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
    for (int i = 0; i < kOverlayLines; ++i) DrawText(lines[i], kMargin, kMargin + i * kLineHeight);
    glEnd();

    if (vertexArray) glEnableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}
