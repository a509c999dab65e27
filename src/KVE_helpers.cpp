// Text helpers shared by every reader: string equality, bounded copy and the
// line reader of all text formats.
#include <cstring>

#include "KVE.h"

int KVE_EqualString(const char* a, const char* b) {
    if (!a || !b) return 0;
    return std::strcmp(a, b) == 0 ? 1 : 0;
}

char lowerCase(char c) {
    // Despite its name this maps a..z to A..Z; both sides of a comparison go
    // through it, so the direction does not matter.
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    return c;
}

int KVE_EqualStringIgnoreCase(const char* a, const char* b) {
    if (!a || !b) return 0;
    while (*a && *b) {
        if (lowerCase(*a) != lowerCase(*b)) return 0;
        ++a;
        ++b;
    }
    return (*a == '\0' && *b == '\0') ? 1 : 0;
}

void KVE_CopyString(char* dst, const char* src, size_t size) {
    if (!dst || size == 0) return;
    if (!src) {
        dst[0] = '\0';
        return;
    }
    size_t n = strnlen(src, size - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

int Read1Line(FILE* file, char* buffer) {
    int n = 0;
    buffer[0] = '\0';
    if (!file) return -1;
    for (;;) {
        int c = std::fgetc(file);
        if (c == EOF) {
            buffer[n] = '\0';
            return -1;
        }
        if (c == '\r' || c == '\n') break;
        // Characters past the limit are dropped: the line is cut.
        if (n < kRead1LineMax) buffer[n++] = static_cast<char>(c);
    }
    buffer[n] = '\0';
    return 0;
}
