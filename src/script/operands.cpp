// Parsing of the operand forms shared by the instruction handlers, and the
// result text appended for a console.
#include <cmath>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/KVE_Scripts.h"
#include "script/operand_fields.h"

int KVE_FloatToInt(double value) {
    // NaN becomes 0 and out-of-range values saturate, so the cast below never sees a value outside
    // int. 2.9 gives 2, -2.9 gives -2, and 3e9 gives INT_MAX.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT_MAX;
    if (value <= -2147483648.0) return INT_MIN;
    return static_cast<int>(value);
}

int KVE_ScanInt(const char* parms, int* value) {
    // sscanf's EOF result for empty text and any failed read both become 0.
    return KVE_Scan(parms, KVE_Read::kInt, value) == 1 ? 1 : 0;
}

int KVE_ScanTwoInts(const char* parms, int* a, int* b) {
    const int r = KVE_Scan(parms, KVE_Read::kTwoInts, a, b);
    // A negative EOF result becomes 0. A result of 1 means only the first number was read.
    return r < 0 ? 0 : r;
}

int KVE_ScanQuotedName(const char* parms, char* name, size_t nameSize, int* n) {
    const KVE_FieldRead* r = KVE_FindRead(parms, KVE_Read::kQuotedName);
    if (!r) return KVE_ScanQuotedNameInText(parms, name, nameSize, n);
    // fields[0] holds the kept name and fields[1] the number behind it. The result is 2 only when
    // that number exists and `n` is given.
    if (r->count < 1 || nameSize == 0) return 0;
    KVE_CopyString(name, r->fields[0].s.c_str(), nameSize);
    if (r->count < 2 || !n) return 1;
    *n = r->fields[1].i;
    return 2;
}

void KVE_ScanNameOrText(const char* parms, char* out, size_t size) {
    const KVE_FieldRead* r = KVE_FindRead(parms, KVE_Read::kNameOrText);
    if (!r) return KVE_ScanNameOrTextInText(parms, out, size);
    if (!out || size == 0) return;
    KVE_CopyString(out, r->fields[0].s.c_str(), size);
}

int KVE_ScanQuotedNameInText(const char* parms, char* name, size_t nameSize, int* n) {
    // The name's opening quote must be the first character. An empty name `""` returns 0. A name
    // longer than nameSize - 1 is cut short.
    if (!parms || parms[0] != '"' || nameSize == 0) return 0;
    const char* p = parms + 1;
    size_t len = 0;
    while (p[len] && p[len] != '"') ++len;
    if (len == 0) return 0;  // an empty name matches nothing
    size_t keep = len < nameSize - 1 ? len : nameSize - 1;
    std::memcpy(name, p, keep);
    name[keep] = '\0';
    p += len;
    // A number is read only when `",` follows the closing quote directly. Otherwise, or with no
    // closing quote, just the name counts.
    if (*p != '"' || p[1] != ',') return 1;
    return n && std::sscanf(p + 2, "%d", n) == 1 ? 2 : 1;
}

void KVE_ScanNameOrTextInText(const char* parms, char* out, size_t size) {
    if (!out || size == 0) return;
    out[0] = '\0';
    if (!parms) return;
    // Unquoted text is copied whole. For quoted text only what lies between the quotes is kept,
    // and anything behind the closing quote is dropped.
    if (parms[0] != '"') {
        KVE_CopyString(out, parms, size);
        return;
    }
    const char* p = parms + 1;
    size_t len = 0;
    while (p[len] && p[len] != '"') ++len;
    size_t keep = len < size - 1 ? len : size - 1;
    std::memcpy(out, p, keep);
    out[keep] = '\0';
}

namespace {
// One "%d" field: optional white space, sign and digits. Returns false when
// there are no digits; *end is set behind the field. Values beyond the int
// range are clamped.
bool ReadIntField(const char* p, int* value, const char** end) {
    char* stop = nullptr;
    // strtol skips leading blanks. Clamping covers a long wider than int.
    long v = std::strtol(p, &stop, 10);
    if (stop == p) return false;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    *value = static_cast<int>(v);
    *end = stop;
    return true;
}
}  // namespace

int KVE_ParseRegisterSource(const char* parms, int floatLiteral, int allowString, KVE_RegisterSource* out) {
    if (!parms || !out) return 0;
    out->dest = 0;
    out->kind = 0;
    out->reg = 0;
    out->literal = 0.0;
    const char* p = parms;
    // The destination must be followed at once by a comma and a nonempty source. For example,
    // "3,f2" gives dest 3, kind 'f', reg 2, and "3,2.5" with floatLiteral gives kind 0, literal
    // 2.5.
    if (!ReadIntField(p, &out->dest, &p) || *p != ',' || p[1] == '\0') return 0;
    ++p;
    char letter = *p;
    // When `allowString` is 0, "s3" is not a register; it goes to the literal parse, which fails
    // on it and returns 0.
    if (letter == 'f' || letter == 'i' || letter == 'b' || (allowString && letter == 's')) {
        // A letter and a register number right behind it.
        if (!ReadIntField(p + 1, &out->reg, &p)) return 0;
        out->kind = letter;
        return 1;
    }
    if (floatLiteral) {
        char* stop = nullptr;
        float f = std::strtof(p, &stop);
        if (stop == p) return 0;
        out->literal = f;
    } else {
        int i = 0;
        if (!ReadIntField(p, &i, &p)) return 0;
        out->literal = i;
    }
    return 1;
}

int KVE_FetchRegisterSource(const KVE_RegisterSource& src, int asInteger, double* value) {
    if (src.kind == 0) {
        *value = src.literal;
        return 1;
    }
    // An unusable register number, where KVE_RegIndex returns a negative index, fails the fetch
    // with 0.
    int m = KVE_RegIndex(src.reg);
    if (m < 0) return 0;
    switch (src.kind) {
        case 'f': *value = gScriptVars.floats[m]; return 1;
        case 'i': *value = gScriptVars.ints[m]; return 1;
        case 'b': *value = gScriptVars.bools[m]; return 1;
        case 's': {
            const char* text = gScriptVars.strings[m];
            // A string register is read as a number. A text that does not start like one gives 0,
            // and an integer read is clamped to the int range.
            if (asInteger) {
                long v = std::strtol(text, nullptr, 10);
                if (v > INT_MAX) v = INT_MAX;
                if (v < INT_MIN) v = INT_MIN;
                *value = static_cast<double>(v);
            } else {
                *value = std::strtod(text, nullptr);
            }
            return 1;
        }
        default: return 0;
    }
}

void KVE_AppendResult(char* buffer, const char* format, ...) {
    if (!buffer) return;
    // `buffer` is taken to hold kResultBufferSize bytes. Writing a terminator at `used` ends it
    // even if it had none within that size.
    size_t used = strnlen(buffer, kResultBufferSize - 1);
    buffer[used] = '\0';
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the appended text to the space left, so the buffer always stays terminated.
    std::vsnprintf(buffer + used, kResultBufferSize - used, format, args);
    va_end(args);
}
