// Rasterising the glyphs of a face into a font's texture images with FreeType,
// placed by the grid rule (rows of 16 codes, each cell followed by one blank
// column) so that the texture coordinates and advance widths of font_type
// describe them.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

#include "KVE.h"
#include "render/KVE_Fonts.h"

struct FontFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int ascent = 0;  // pixels from the top of a character cell to the baseline
};

FontFace* OpenFontFace(const char* path, int faceIndex, int pixelSize) {
    if (!path || pixelSize <= 0) return nullptr;
    FontFace* ff = new FontFace;
    if (FT_Init_FreeType(&ff->library) != 0) {
        delete ff;
        return nullptr;
    }
    if (FT_New_Face(ff->library, path, faceIndex, &ff->face) != 0 ||
        FT_Set_Pixel_Sizes(ff->face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        CloseFontFace(ff);
        return nullptr;
    }
    // Text is positioned by the top of its cell; the baseline lies one ascent
    // below it.
    ff->ascent = static_cast<int>((ff->face->size->metrics.ascender + 32) >> 6);
    return ff;
}

void CloseFontFace(FontFace* ff) {
    if (!ff) return;
    if (ff->face) FT_Done_Face(ff->face);
    if (ff->library) FT_Done_FreeType(ff->library);
    delete ff;
}

namespace {

// The texels a code is drawn from: columns [x0, x1), rows [y0, y1).
struct CellRect {
    int x0, x1, y0, y1;
};

// Lights the texels of a rendered glyph bitmap whose top-left corner lands on
// (left, top), clipped to the image and to the glyph's own rectangle: ink a
// glyph spreads beyond it (a hook reaching left of the pen, a stroke past the
// advance) would otherwise show as a sliver at the edge of a neighbouring
// character. Overlapping cells keep the brighter texel.
void BlitGlyph(const FT_Bitmap& bm, int left, int top, const CellRect& cell, unsigned char* rgba) {
    for (unsigned int row = 0; row < bm.rows; ++row) {
        int y = top + static_cast<int>(row);
        if (y < 0 || y >= kFontTextureSize || y < cell.y0 || y >= cell.y1) continue;
        const unsigned char* src = bm.buffer + static_cast<long>(row) * bm.pitch;
        for (unsigned int col = 0; col < bm.width; ++col) {
            int x = left + static_cast<int>(col);
            if (x < 0 || x >= kFontTextureSize || x < cell.x0 || x >= cell.x1) continue;
            unsigned char level = 0;
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                level = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
            else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                level = static_cast<unsigned char>(
                    bm.num_grays > 1 && bm.num_grays != 256 ? src[col] * 255 / (bm.num_grays - 1)
                                                            : src[col]);
            unsigned char* texel = rgba + (static_cast<long>(y) * kFontTextureSize + x) * 4;
            if (level <= texel[0]) continue;
            // White on black: red, green and blue are the brightness, and the
            // alpha (their mean) carries it too.
            texel[0] = texel[1] = texel[2] = texel[3] = level;
        }
    }
}

// Renders the glyph of one code at pen position (x, cellTop) of a font of
// `size` points; returns its advance width in pixels, 0 when the face has no
// glyph for it.
int DrawCode(FontFace* ff, unsigned char code, int x, int cellTop, int size, unsigned char* rgba) {
    unsigned int unicode = FontCodeToUnicode(code);
    if (unicode == 0) return 0;
    FT_UInt index = FT_Get_Char_Index(ff->face, unicode);
    if (index == 0) return 0;
    if (FT_Load_Glyph(ff->face, index, FT_LOAD_RENDER) != 0) return 0;
    FT_GlyphSlot slot = ff->face->glyph;
    long advance = (slot->advance.x + 32) >> 6;
    if (advance < 0) advance = 0;
    if (advance > kFontTextureSize) advance = kFontTextureSize;
    // The rectangle the string drawing takes for this code: its advance wide,
    // from size - 1 rows above the cell top to 2 size - 1 rows below it. At
    // larger sizes those rectangles reach into the rows of cells above and
    // below, so the ink is also kept within the texel rows this row of cells
    // owns (from its cell top to the next row's); the string drawing shows
    // only those rows, and no row's glyphs appear above or below another's.
    const int inkBottom = std::min(cellTop + 2 * size - 1, cellTop + kFontRowPitch);
    const CellRect cell = {x, x + static_cast<int>(advance), cellTop, inkBottom};
    if (slot->format == FT_GLYPH_FORMAT_BITMAP)
        BlitGlyph(slot->bitmap, x + slot->bitmap_left, cellTop + ff->ascent - slot->bitmap_top, cell, rgba);
    return static_cast<int>(advance);
}

}  // namespace

void RasteriseFontCodes(FontFace* ff, int firstCode, font_type* font, unsigned char* rgba) {
    if (!ff || !font || !rgba || (firstCode != 0 && firstCode != 128)) return;
    std::memset(rgba, 0, static_cast<size_t>(kFontTextureSize) * kFontTextureSize * 4);
    const int size = font->fontSize;
    const float unit = 1.0f / kFontTextureSize;
    for (int row = 0; row < 8; ++row) {
        int x = 0;
        const int cellTop = kFontRowPitch * row + 16 - size;
        for (int k = 0; k < 16; ++k) {
            const int c = firstCode + 16 * row + k;
            const int w = DrawCode(ff, static_cast<unsigned char>(c), x, cellTop, size, rgba);
            x += w + 1;
            font->int_lengths[c] = w;
            font->lengths[c] = w * unit;
            font->offsets_h[c] = (k == 0) ? 0.0f : font->offsets_h[c - 1] + font->lengths[c - 1] + unit;
            font->offsets_v[c] = cellTop * unit;
            font->u[c][0] = font->offsets_h[c];
            font->u[c][1] = font->offsets_h[c] + font->lengths[c];
            font->v[c][0] = font->offsets_v[c] - (size - 1) * unit;
            font->v[c][1] = font->offsets_v[c] + (2 * size - 1) * unit;
        }
    }
}
