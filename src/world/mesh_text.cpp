// Field splitting and number parsing of the text readers.
#include "world/mesh_text.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "KVE.h"

bool ReadTextLine(FILE* f, char* buffer) {
    // A negative result still counts as a line when text was left in the buffer, so a last line
    // without a line end is not lost.
    if (Read1Line(f, buffer) >= 0) return true;
    return buffer[0] != '\0';
}

std::vector<std::string> SplitFields(const char* line, bool commas) {
    std::vector<std::string> out;
    std::string cur;
    for (const char* p = line; p && *p; ++p) {
        const char c = *p;
        // Runs of separators yield no empty fields: with commas, "1,,2" splits into "1" and "2".
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || (commas && c == ',')) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

bool ParseIntField(const std::string& field, int* out) {
    const char* s = field.c_str();
    char* end = nullptr;
    // strtol only sets errno on failure, so a stale ERANGE would otherwise reject a good field.
    errno = 0;
    long v = std::strtol(s, &end, 10);
    // end == s means no digits were read; "12abc" still gives 12. The range test matters where
    // long is wider than int.
    if (end == s || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    *out = int(v);
    return true;
}

bool ParseFloatField(const std::string& field, float* out) {
    const char* s = field.c_str();
    char* end = nullptr;
    float v = std::strtof(s, &end);
    // An overflowing field comes back infinite, so this also rejects overflow, as well as "inf"
    // and "nan".
    if (end == s || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

bool ParseTriangleLine(const char* line, int n[3]) {
    std::vector<std::string> f = SplitFields(line);
    // Fields past the third are ignored. On a failure, earlier entries of n may already be
    // written.
    return f.size() >= 3 && ParseIntField(f[0], &n[0]) && ParseIntField(f[1], &n[1]) &&
           ParseIntField(f[2], &n[2]);
}

bool ParseUVLine(const char* line, int* n, float* u, float* v) {
    std::vector<std::string> f = SplitFields(line);
    return f.size() >= 3 && ParseIntField(f[0], n) && ParseFloatField(f[1], u) && ParseFloatField(f[2], v);
}
