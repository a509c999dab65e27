// Fonts built from installed faces, and strings and text boxes drawn with
// them into a hidden window and read back.
#include <GL/gl.h>
#include <SDL.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "KVE.h"
#include "engine_fixture.h"
#include "render/KVE_Fonts.h"
#include "script/KVE_Scripts.h"
#include "text_gl_window.h"

namespace {

using kvetest::Console;

int CountFonts() {
    int n = 0;
    for (font_type* f = baseFont.next; f; f = f->next) ++n;
    return n;
}

class FontBuildTest : public kvetest::EngineTest {};

TEST_F(FontBuildTest, SameFaceAndSizeIsBuiltOnce) {
    font_type* first = BuildGLFont("Arial", 12);
    ASSERT_NE(first, nullptr) << Console();
    EXPECT_STREQ(first->signature, "Arial12");
    EXPECT_EQ(first->fontSize, 12);
    EXPECT_EQ(BuildGLFont("Arial", 12), first);
    EXPECT_EQ(CountFonts(), 1);

    font_type* bigger = BuildGLFont("Arial", 14);
    ASSERT_NE(bigger, nullptr);
    EXPECT_STREQ(bigger->signature, "Arial14");
    EXPECT_EQ(CountFonts(), 2);
    EXPECT_EQ(GetFontBySignature("Arial12"), first);
    EXPECT_EQ(GetFontBySignature("arial12"), nullptr);
    EXPECT_TRUE(Console().empty()) << Console();
}

// Codes of both halves get their glyphs through the Western code page;
// codes without a glyph (control codes, the holes of the code page) get an
// empty cell of advance 0. At 12 points every row of 16 cells fits the
// texture width.
TEST_F(FontBuildTest, CodesGetGlyphsAndCellsInRows) {
    font_type* font = BuildGLFont("DejaVu Sans", 12);
    ASSERT_NE(font, nullptr) << Console();
    struct Case {
        unsigned char code;
        bool hasGlyph;
    } cases[] = {
        {0x00, false}, {0x0A, false}, {'A', true}, {'~', true},
        {0x80, true},  // euro sign
        {0x81, false}, {0x8D, false}, {0x9F, true},  // Y with diaeresis
        {0xE9, true},  {0xFF, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        if (c.hasGlyph)
            EXPECT_GT(font->int_lengths[c.code], 0);
        else
            EXPECT_EQ(font->int_lengths[c.code], 0);
        EXPECT_FLOAT_EQ(font->u[c.code][1] - font->u[c.code][0], font->int_lengths[c.code] / 256.0f);
    }
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        if (c % 16 == 0) EXPECT_EQ(font->u[c][0], 0.0f);
        else EXPECT_GT(font->u[c][0], font->u[c - 1][1]);  // no two cells share a column
        EXPECT_LE(font->u[c][1], 1.0f);
        EXPECT_EQ(font->offsets_v[c], font->offsets_v[c - c % 16]);  // one top per row
    }
}

TEST_F(FontBuildTest, PointSizeBecomesPixelsAt96DotsPerInch) {
    // The offscreen video driver of the tests knows no display resolution, so
    // the default applies.
    float vdpi = 0.0f;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDisplayDPI(0, nullptr, nullptr, &vdpi) == 0 && vdpi > 0.0f)
        GTEST_SKIP() << "this display reports " << vdpi << " dpi";
    EXPECT_EQ(FontPixelSize(12), 16);
    EXPECT_EQ(FontPixelSize(9), 12);
    EXPECT_EQ(FontPixelSize(10), 13);  // 13.33 rounds down
    EXPECT_EQ(FontPixelSize(11), 15);  // 14.67 rounds up
}

TEST_F(FontBuildTest, UnusableRequestsAreReportedAndBuildNothing) {
    struct Case {
        const char* name;
        int size;
        const char* message;
    } cases[] = {
        {"Arial", 0, "//Font \"Arial\" cannot be built at size 0"},
        {"Arial", -12, "cannot be built at size -12"},
        {"Arial", 100000, "cannot be built at size 100000"},
    };
    for (const Case& c : cases) {
        Console().clear();
        EXPECT_EQ(BuildGLFont(c.name, c.size), nullptr);
        EXPECT_NE(Console().find(c.message), std::string::npos) << Console();
    }
    EXPECT_EQ(CountFonts(), 0);
}

TEST_F(FontBuildTest, FaceThatResolvesToNoFileIsReported) {
    // A fontconfig setup that knows no fonts at all.
    FcInit();
    FcConfig* saved = FcConfigReference(nullptr);
    FcConfig* empty = FcConfigCreate();
    ASSERT_TRUE(FcConfigSetCurrent(empty));
    font_type* font = BuildGLFont("Arial", 12);
    FcConfigSetCurrent(saved);
    FcConfigDestroy(empty);
    FcConfigDestroy(saved);

    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(CountFonts(), 0);
    EXPECT_NE(Console().find("//Font \"Arial\" (size 12) was not found"), std::string::npos) << Console();
}

TEST_F(FontBuildTest, LongFaceNameIsCutToTheSignatureField) {
    const std::string name(80, 'Q');
    font_type* font = BuildGLFont(name.c_str(), 12);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(std::string(font->signature), name.substr(0, kFontSignatureSize - 1));
}

// Every code's texture rectangle holds its own glyph and nothing of its
// neighbours: faces whose hooks reach left of the pen (the serif J and j) or
// whose strokes pass the advance (the serif f) must not leave slivers at the
// edges of the characters beside them. Each glyph is rendered alone here and
// compared with its rectangle in the grid, over the rows of its own cell.
TEST_F(FontBuildTest, EachCellHoldsOnlyItsOwnGlyph) {
    for (int points : {12, 14}) {
        SCOPED_TRACE(points);
        char file[kPathSize];
        int index = 0;
        ASSERT_TRUE(FindFontFile("DejaVu Serif", file, sizeof file, &index));
        const int pixels = FontPixelSize(points);
        FontFace* face = OpenFontFace(file, index, pixels);
        ASSERT_NE(face, nullptr);
        font_type font{};
        font.fontSize = points;

        FT_Library lib = nullptr;
        ASSERT_EQ(FT_Init_FreeType(&lib), 0);
        FT_Face ft = nullptr;
        ASSERT_EQ(FT_New_Face(lib, file, index, &ft), 0);
        ASSERT_EQ(FT_Set_Pixel_Sizes(ft, 0, pixels), 0);
        const int ascent = static_cast<int>((ft->size->metrics.ascender + 32) >> 6);
        const int cellHeight = ascent + static_cast<int>((-ft->size->metrics.descender + 32) >> 6);
        if (cellHeight > 32) {  // a display of high resolution: rows of cells would overlap
            FT_Done_Face(ft);
            FT_Done_FreeType(lib);
            CloseFontFace(face);
            continue;
        }

        int compared = 0;
        std::vector<unsigned char> grid(256 * 256 * 4);
        for (int first : {0, 128}) {
            RasteriseFontCodes(face, first, &font, grid.data());
            for (int c = first; c < first + 128; ++c) {
                const int w = font.int_lengths[c];
                if (w == 0) continue;
                ASSERT_EQ(FT_Load_Char(ft, FontCodeToUnicode(static_cast<unsigned char>(c)), FT_LOAD_RENDER), 0);
                const FT_Bitmap& bm = ft->glyph->bitmap;
                const int x0 = static_cast<int>(std::lround(font.offsets_h[c] * 256));
                const int top = static_cast<int>(std::lround(font.offsets_v[c] * 256));
                const int gx = x0 + ft->glyph->bitmap_left, gy = top + ascent - ft->glyph->bitmap_top;
                for (int y = std::max(top, 0); y < std::min(top + cellHeight, 256); ++y) {
                    for (int x = x0; x < std::min(x0 + w, 256); ++x) {
                        int alone = 0;
                        const int bx = x - gx, by = y - gy;
                        if (bx >= 0 && by >= 0 && bx < static_cast<int>(bm.width) && by < static_cast<int>(bm.rows))
                            alone = bm.buffer[by * bm.pitch + bx];
                        const int inGrid = grid[(y * 256 + x) * 4 + 3];
                        ASSERT_EQ(inGrid, alone) << "code " << c << " texel " << x << "," << y;
                        ++compared;
                    }
                }
            }
        }
        EXPECT_GT(compared, 10000);
        FT_Done_Face(ft);
        FT_Done_FreeType(lib);
        CloseFontFace(face);
    }
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

class TextDrawTest : public FontBuildTest {
protected:
    void SetUp() override {
        FontBuildTest::SetUp();
        ASSERT_TRUE(window_.ok()) << window_.error();
        window_.MakeCurrent();
        font_ = BuildGLFont("Arial", 12);
        ASSERT_NE(font_, nullptr) << Console();
        ASSERT_NE(font_->theTexture, 0u);
        ASSERT_NE(font_->theTexture2, 0u);
        window_.Begin2D();
    }
    void TearDown() override {
        FontBuildTest::TearDown();  // frees fonts and boxes while the context lives
    }

    static bool Lit(const unsigned char* p) { return p[0] > 8 || p[1] > 8 || p[2] > 8; }

    // Top-most row with a lit pixel between columns x0 and x1 (exclusive) and
    // rows y0 and y1 (exclusive); -1 when none.
    static int TopLitRow(const std::vector<unsigned char>& px, int x0, int x1, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (Lit(TextGLWindow::Pixel(px, x, y))) return y;
        return -1;
    }

    TextGLWindow& window_ = TextGLWindow::Shared();
    font_type* font_ = nullptr;
};

TEST_F(TextDrawTest, BoxShowsGlyphsInItsColourInsideTheBoxOnly) {
    gCurFont = font_;
    gTextColor[0] = 1.0f;
    gTextColor[1] = 0.5f;
    gTextColor[2] = 0.25f;
    gTextColor[3] = 1.0f;
    const int left = 40, top = 60, right = 200;
    ASSERT_NE(SetTextBox(3, "Hello, World", left, top, right, 120), nullptr);
    // The 3D scene leaves lighting and depth testing on.
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glClear(GL_DEPTH_BUFFER_BIT);
    DrawAllTextBoxes();
    const auto px = window_.ReadPixels();

    const int s = font_->fontSize;
    int lit = 0, full = 0;
    for (int y = 0; y < TextGLWindow::kHeight; ++y) {
        for (int x = 0; x < TextGLWindow::kWidth; ++x) {
            const unsigned char* p = TextGLWindow::Pixel(px, x, y);
            if (!Lit(p)) continue;
            ++lit;
            // Glyph quads reach from 2s - 1 above the insertion point to s - 1
            // below each line; "Hello, World" needs two lines in 160 pixels at most.
            ASSERT_TRUE(x >= left && x < right && y >= top - 2 * s + 1 && y < top + 3 * s / 2 + s - 1)
                << "lit pixel outside the box at " << x << "," << y;
            // Every lit pixel is a shade of the text colour (unlit drawing).
            EXPECT_NEAR(p[1], p[0] / 2.0, 3.0) << x << "," << y;
            EXPECT_NEAR(p[2], p[0] / 4.0, 3.0) << x << "," << y;
            if (p[0] >= 250) ++full;
        }
    }
    EXPECT_GT(lit, 50);
    EXPECT_GT(full, 10);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

// Boxes placed at the ends of the pixel range (a script can ask for any
// corner) are laid out without overflow and show nothing on screen.
TEST_F(TextDrawTest, BoxesFarOffScreenDrawNothing) {
    gCurFont = font_;
    const int big = 2147483647, small = -2147483647 - 1;
    ASSERT_NE(SetTextBox(1, "AB\nCD\rEF", big - 5, big - 5, big, big), nullptr);
    ASSERT_NE(SetTextBox(2, "AB\nCD", small, small, small + 5, small), nullptr);
    ASSERT_NE(SetTextBox(3, "AB\nCD", small, big - 1, big, big), nullptr);
    DrawAllTextBoxes();
    const auto px = window_.ReadPixels();
    for (int y = 0; y < TextGLWindow::kHeight; ++y)
        for (int x = 0; x < TextGLWindow::kWidth; ++x)
            ASSERT_FALSE(Lit(TextGLWindow::Pixel(px, x, y))) << x << "," << y;
    EXPECT_EQ(gInsertionPoint_v, big);  // held at the end of the range
}

TEST_F(TextDrawTest, NoBoxIsMadeOrDrawnWithoutAFont) {
    gCurFont = nullptr;
    EXPECT_EQ(SetTextBox(1, "Hello", 10, 40, 300, 80), nullptr);
    EXPECT_EQ(baseTextBox.next, nullptr);
    DrawAllTextBoxes();
    const auto px = window_.ReadPixels();
    EXPECT_EQ(TopLitRow(px, 0, TextGLWindow::kWidth, 0, TextGLWindow::kHeight), -1);
}

TEST_F(TextDrawTest, LineBreakRestartsOneAndAHalfSizesLowerAtTheLeftEdge) {
    for (const char* text : {"A\nA", "A\rA"}) {
        SCOPED_TRACE(text[1] == '\n' ? "line feed" : "carriage return");
        window_.Begin2D();
        glColor4f(1, 1, 1, 1);
        gInsertionPoint_h = 40;
        gInsertionPoint_v = 60;
        KVEDrawString(text, font_, 300, 0);
        const int w = font_->int_lengths['A'];
        EXPECT_EQ(gInsertionPoint_h, 40 + w);
        EXPECT_EQ(gInsertionPoint_v, 60 + 18);

        const auto px = window_.ReadPixels();
        const int first = TopLitRow(px, 40, 40 + w, 0, 60 + 4);
        const int second = TopLitRow(px, 40, 40 + w, 60 + 5, TextGLWindow::kHeight);
        ASSERT_GE(first, 0);
        ASSERT_GE(second, 0);
        EXPECT_EQ(second - first, 18);
        // Nothing to the right of the first glyph: the second line started over.
        EXPECT_EQ(TopLitRow(px, 40 + w + 2, TextGLWindow::kWidth, 0, TextGLWindow::kHeight), -1);
    }
}

// Wrapping happens character by character, before the character whose right
// edge would pass the border; a character ending exactly on it still fits.
TEST_F(TextDrawTest, WrapsBeforeTheCharacterThatWouldCrossTheBorder) {
    const int w = font_->int_lengths['A'];
    ASSERT_GT(w, 2);
    const int h0 = 20, v0 = 40, line = 18;
    struct Case {
        const char* text;
        int border;  // relative to h0
        int endH;    // insertion point afterwards, relative
        int endV;
    } cases[] = {
        {"AAA", 3 * w, 3 * w, 0},
        {"AAA", 3 * w - 1, w, line},
        {"AAA", 2 * w - 1, w, 2 * line},
        {"AAAA", 2 * w, 2 * w, line},
        {"A A", 2 * w - 1, w, line},  // no word wrapping: "A " stays on line 1
        {"", 0, 0, 0},                // an empty string leaves the point where it was
    };
    ASSERT_LT(font_->int_lengths[' '], w);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " border " + std::to_string(c.border));
        gInsertionPoint_h = h0;
        gInsertionPoint_v = v0;
        KVEDrawString(c.text, font_, h0 + c.border, 0);
        EXPECT_EQ(gInsertionPoint_h, h0 + c.endH);
        EXPECT_EQ(gInsertionPoint_v, v0 + c.endV);
    }

    // And on screen: the third A of "AAA" in a border of 3w - 1 is drawn at
    // the left edge of the second line.
    window_.Begin2D();
    glColor4f(1, 1, 1, 1);
    gInsertionPoint_h = h0;
    gInsertionPoint_v = v0;
    KVEDrawString("AAA", font_, h0 + 3 * w - 1, 0);
    const auto px = window_.ReadPixels();
    EXPECT_GE(TopLitRow(px, h0, h0 + w, v0 + 5, TextGLWindow::kHeight), 0);
    EXPECT_EQ(TopLitRow(px, h0 + w, TextGLWindow::kWidth, v0 + 5, TextGLWindow::kHeight), -1);
    EXPECT_EQ(TopLitRow(px, h0 + 2 * w + 1, TextGLWindow::kWidth, 0, TextGLWindow::kHeight), -1);
}

// A character is drawn 1:1 from its texture rectangle: codes below 128 from
// the first texture, codes above 127 from the second.
TEST_F(TextDrawTest, EachCodeIsDrawnFromItsOwnTexture) {
    const unsigned char codes[] = {'A', 'g', 0xE9 /* e acute */, 0x80 /* euro */, 0xC4 /* A umlaut */};
    std::vector<unsigned char> tex1(256 * 256 * 4), tex2(256 * 256 * 4);
    glBindTexture(GL_TEXTURE_2D, font_->theTexture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, tex1.data());
    glBindTexture(GL_TEXTURE_2D, font_->theTexture2);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, tex2.data());

    for (unsigned char code : codes) {
        SCOPED_TRACE(static_cast<int>(code));
        window_.Begin2D();
        glColor4f(1, 1, 1, 1);
        const int h = 50, v = 80, s = font_->fontSize;
        gInsertionPoint_h = h;
        gInsertionPoint_v = v;
        const char text[2] = {static_cast<char>(code), 0};
        KVEDrawString(text, font_, 300, 0);
        const auto px = window_.ReadPixels();

        const std::vector<unsigned char>& own = code < 128 ? tex1 : tex2;
        const std::vector<unsigned char>& other = code < 128 ? tex2 : tex1;
        const int tx0 = static_cast<int>(std::lround(font_->u[code][0] * 256));
        const int ty0 = static_cast<int>(std::lround(font_->v[code][0] * 256));
        const int w = font_->int_lengths[code];
        ASSERT_GT(w, 0);
        int litTexels = 0, differsFromOther = 0;
        for (int j = 0; j < 3 * s - 2; ++j) {
            for (int i = 0; i < w; ++i) {
                // Beyond the texture's edges (above the first row of cells)
                // nothing shows.
                const int tx = tx0 + i, ty = ty0 + j;
                const bool inside = tx >= 0 && tx < 256 && ty >= 0 && ty < 256;
                const int t = inside ? own[(ty * 256 + tx) * 4 + 3] : 0;
                const int o = inside ? other[(ty * 256 + tx) * 4 + 3] : 0;
                // White text, alpha blended over black: brightness t * t / 255.
                const int expected = t * t / 255;
                const unsigned char* p = TextGLWindow::Pixel(px, h + i, v - 2 * s + 1 + j);
                ASSERT_NEAR(p[0], expected, 3) << "pixel " << i << "," << j;
                if (t > 128) ++litTexels;
                if (std::abs(t - o) > 64) ++differsFromOther;
            }
        }
        EXPECT_GT(litTexels, 5);
        EXPECT_GT(differsFromOther, 5);
    }
}

// A character's rectangle reaches size - 1 rows above its cell, into the row
// of cells above it. Up to 13 points (at 96 dpi) the glyphs of that row end
// before it, so no fragment of another character shows above a line of text.
TEST_F(TextDrawTest, TextSizesShowNoFragmentsOfTheRowAbove) {
    if (FontPixelSize(13) > 17) GTEST_SKIP() << "this display has more than 96 dpi";
    for (int points : {12, 13}) {
        font_type* font = BuildGLFont("Arial", points);
        ASSERT_NE(font, nullptr) << Console();
        const int s = font->fontSize, h = 10, v = 60;
        std::string batch;
        for (int code = 33; code <= 256; ++code) {
            if (code < 256 && (code < 127 || code > 160)) batch += static_cast<char>(code);
            if (batch.size() < 12 && code < 256) continue;
            SCOPED_TRACE(std::to_string(points) + " points: " + batch);
            window_.Begin2D();
            glColor4f(1, 1, 1, 1);
            gInsertionPoint_h = h;
            gInsertionPoint_v = v;
            KVEDrawString(batch.c_str(), font, TextGLWindow::kWidth, 0);
            ASSERT_EQ(gInsertionPoint_v, v);  // one line
            const auto px = window_.ReadPixels();
            EXPECT_EQ(TopLitRow(px, 0, TextGLWindow::kWidth, v - 2 * s + 1, v - s), -1);
            EXPECT_GE(TopLitRow(px, 0, TextGLWindow::kWidth, v - s, v + s - 1), 0);
            batch.clear();
        }
    }
}

// At 20 points the rectangles of the first row of cells reach above the
// texture and a row of capitals runs past its right edge. What lies beyond
// the edges is empty: not the glyphs of the texture's far side.
TEST_F(TextDrawTest, NothingShowsFromBeyondTheTextureEdges) {
    font_type* big = BuildGLFont("Arial", 20);
    ASSERT_NE(big, nullptr) << Console();
    const int s = big->fontSize;
    int beyondRight = -1;  // a code whose whole cell lies past the right edge
    for (int c = 0; c < 256 && beyondRight < 0; ++c)
        if (big->int_lengths[c] > 0 && big->u[c][0] >= 1.0f) beyondRight = c;
    ASSERT_GE(beyondRight, 0);

    // The euro sign heads the second texture: its top rows lie above the
    // texture, where the repeat would bring in the last row (eth to y umlaut).
    const int cellTopRow = static_cast<int>(std::lround(big->offsets_v[0x80] * 256));
    ASSERT_LT(cellTopRow, s - 1);
    const int h = 40, v = 100;
    window_.Begin2D();
    glColor4f(1, 1, 1, 1);
    gInsertionPoint_h = h;
    gInsertionPoint_v = v;
    KVEDrawString("\x80", big, 300, 0);
    auto px = window_.ReadPixels();
    const int aboveTexture = v - 2 * s + 1 + (s - 1 - cellTopRow);  // screen row of texture row 0
    EXPECT_EQ(TopLitRow(px, h, h + big->int_lengths[0x80], v - 2 * s + 1, aboveTexture), -1);
    EXPECT_GE(TopLitRow(px, h, h + big->int_lengths[0x80], aboveTexture, v + s - 1), 0);

    window_.Begin2D();
    gInsertionPoint_h = h;
    gInsertionPoint_v = v;
    const char text[2] = {static_cast<char>(beyondRight), 0};
    KVEDrawString(text, big, 300, 0);
    px = window_.ReadPixels();
    EXPECT_EQ(TopLitRow(px, 0, TextGLWindow::kWidth, 0, TextGLWindow::kHeight), -1) << "code " << beyondRight;
}

TEST_F(TextDrawTest, BoxesAreKeyedByIDAndKeepTheirPlace) {
    gCurFont = font_;
    ASSERT_NE(SetTextBox(5, "one", 10, 10, 200, 40), nullptr);
    ASSERT_NE(SetTextBox(7, "two", 10, 50, 200, 80), nullptr);
    gTextColor[1] = 0.0f;
    textbox_type* again = SetTextBox(5, "three", 20, 30, 220, 60);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(baseTextBox.next, again);
    EXPECT_EQ(again->next->ID, 7);
    EXPECT_EQ(again->next->next, nullptr);
    EXPECT_STREQ(again->string, "three");
    EXPECT_EQ(again->start_h, 20);
    EXPECT_EQ(again->end_v, 60);
    EXPECT_FLOAT_EQ(again->colors[1], 0.0f);
    EXPECT_FLOAT_EQ(again->next->colors[1], 1.0f);

    DisposeAllTextBoxes();
    EXPECT_EQ(baseTextBox.next, nullptr);
    EXPECT_EQ(GetTextBoxByID(5), nullptr);
}

}  // namespace
