// Expansion of backslash escape sequences in script texts.
#include <cstring>

#include "script/KVE_Scripts.h"

namespace {
bool IsOctal(char c) { return c >= '0' && c <= '7'; }
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

char* InterpretEscapeSequences(char* string) {
    if (!string) return string;
    // The text only ever shrinks, so it is rewritten in place: read from
    // src, write to dst.
    char* dst = string;
    const char* src = string;
    while (*src) {
        if (*src != '\\') {
            *dst++ = *src++;
            continue;
        }
        char e = src[1];
        if (e == '\0') {  // a final lone backslash stays
            *dst++ = *src++;
            continue;
        }
        src += 2;
        switch (e) {
            case '"': *dst++ = '"'; break;
            case 'a': *dst++ = 7; break;
            case 'n': *dst++ = 10; break;
            case 'r': *dst++ = 13; break;
            case 't': *dst++ = 9; break;
            case 'v': *dst++ = 11; break;
            case '\\': *dst++ = '\\'; break;
            case 'x': {
                if (HexValue(*src) < 0) {
                    // No digits: like any other unknown escape.
                    *dst++ = '\\';
                    break;
                }
                unsigned value = 0;
                while (HexValue(*src) >= 0) value = (value << 4 | static_cast<unsigned>(HexValue(*src++))) & 0xFFFu;
                *dst++ = static_cast<char>(value & 0xFF);
                break;
            }
            default:
                if (IsOctal(e)) {
                    unsigned value = static_cast<unsigned>(e - '0');
                    for (int k = 0; k < 2 && IsOctal(*src); ++k) value = value * 8 + static_cast<unsigned>(*src++ - '0');
                    *dst++ = static_cast<char>(value & 0xFF);
                } else {
                    // Unknown escape: the backslash stays, the character after
                    // it is dropped.
                    *dst++ = '\\';
                }
                break;
        }
    }
    *dst = '\0';
    return string;
}
