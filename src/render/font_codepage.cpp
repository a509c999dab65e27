// The original platform's Western code page (Windows-1252) as Unicode, for
// looking up the glyph of a character code 0-255.
#include "render/KVE_Fonts.h"

namespace {
// Codes 0x80-0x9F; 0 marks the five codes the code page leaves undefined.
constexpr unsigned int kHighControlRange[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};
}  // namespace

unsigned int FontCodeToUnicode(unsigned char code) {
    if (code >= 0x80 && code <= 0x9F) return kHighControlRange[code - 0x80];
    return code;  // ASCII and Latin-1 coincide with Unicode
}
