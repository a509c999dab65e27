// Bitmap fonts and on-screen text boxes.
//
// A font is built once from an installed face at a point size: every code
// 0-255 is rasterised white on black into two 256 x 256 RGBA textures (codes
// 0-127 and 128-255) laid out in rows of 16, with each glyph's advance width and
// texture rectangle kept in a font_type. Text boxes are keyed by the script's
// ID and drawn every frame, after the 3D scene, in the 2D pixel projection.
#pragma once

constexpr int kFontSignatureSize = 32;     // face name and size, "%s%d"
constexpr int kFontCodes = 256;            // character codes 0-255
constexpr int kFontTextureSize = 256;      // each of the two textures is square
constexpr int kFontRowPitch = 32;          // texel rows between two rows of cells; each row
                                           // of cells owns the rows from its cell top down
constexpr int kTextBoxStringSize = 4096;   // text of one box, terminator included

struct font_type {
    char signature[kFontSignatureSize];
    unsigned int theTexture;   // codes 0-127
    unsigned int theTexture2;  // codes 128-255
    float offsets_h[kFontCodes];  // left edge of each glyph cell, texture units
    float offsets_v[kFontCodes];  // top of each glyph row, texture units
    float lengths[kFontCodes];    // advance width, texture units
    int int_lengths[kFontCodes];  // advance width, pixels
    int fontSize;                 // the point size asked for
    float u[kFontCodes][2];       // left, right texture coordinate
    float v[kFontCodes][2];       // top, bottom texture coordinate
    font_type* next;
};

struct textbox_type {
    int ID;
    int start_h, start_v;  // insertion point where drawing starts, pixels
    int end_h;             // right border for wrapping
    int end_v;             // kept, not used in drawing
    char string[kTextBoxStringSize];
    float colors[4];  // RGBA
    font_type* theFont;
    textbox_type* next;
};

// Font list: the head record holds no data; fontPtr is the list's cursor.
extern font_type baseFont;
extern font_type* fontPtr;
extern font_type* gCurFont;  // font of new text boxes, null until one is chosen

// Text-box list and its cursor.
extern textbox_type baseTextBox;
extern textbox_type* textboxPtr;

// Where the next character of KVEDrawString goes (pixels, origin top-left).
extern int gInsertionPoint_h, gInsertionPoint_v;
// Colour given to new text boxes, (1, 1, 1, 1) at start.
extern float gTextColor[4];

// Builds the font of a face name and point size and appends it to the font
// list, unless a font with the same signature exists. Returns the font (the
// existing one when already built) or null when the face cannot be found or
// the size is unusable; failures are reported on the console. The textures
// are only made when a GL context is current.
font_type* BuildGLFont(const char* fontName, int fontSize);

// The font whose signature equals the text exactly, or null.
font_type* GetFontBySignature(const char* signature);

// Pixel height of a point size on this display (96 dpi when none is known).
int FontPixelSize(int pointSize);

// Draws a string from (gInsertionPoint_h, gInsertionPoint_v), breaking lines at
// CR and LF and wrapping before a character that would cross rightborder.
// Leaves the insertion point after the last character. The fourth argument is
// not used.
void KVEDrawString(const char* theString, font_type* theFont, int rightborder, int unused);

// The text box with that ID, or null.
textbox_type* GetTextBoxByID(int ID);
// Creates (appended at the end) or updates the box with that ID: its text,
// corners, gTextColor and gCurFont. Does nothing and returns null while no font
// is chosen.
textbox_type* SetTextBox(int ID, const char* text, int left, int top, int right, int bottom);
// Draws every box in list order. The caller has loaded the 2D projection (origin
// at the top-left corner, one unit per pixel) and an identity model-view; this
// switches lighting and depth testing off and fills polygons.
void DrawAllTextBoxes();
// Frees every text box (level teardown).
void DisposeAllTextBoxes();

// ---------------------------------------------------------------------------
// Building blocks of BuildGLFont
// ---------------------------------------------------------------------------

// The Unicode code point of a character code 0-255 of the scripts' texts
// (Windows-1252); 0 for the five codes that page leaves undefined.
unsigned int FontCodeToUnicode(unsigned char code);

// Asks fontconfig for the font file of a face name. Returns 1 and the file and
// face index when one is found, 0 when nothing resolves to a file.
int FindFontFile(const char* faceName, char* path, int pathSize, int* faceIndex);

// An open face at a pixel size (FreeType underneath).
struct FontFace;
FontFace* OpenFontFace(const char* path, int faceIndex, int pixelSize);
void CloseFontFace(FontFace* face);

// Rasterises the 128 codes starting at firstCode (0 or 128) white on black
// into a 256 x 256 RGBA image (rgba, row 0 at the top, alpha = brightness) by
// the grid rule: rows of 16 codes, row r's pen starting at x 0 and at
// y 32 r + 16 - fontSize, each code's cell followed by one blank column. A
// glyph's ink is kept inside the rectangle its code is drawn from (u, v), so
// no character shows slivers of its neighbours. Fills the metrics of those
// codes in font (fontSize must be set).
void RasteriseFontCodes(FontFace* face, int firstCode, font_type* font, unsigned char* rgba);
