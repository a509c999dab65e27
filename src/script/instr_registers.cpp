// Register instructions: setting, converting and combining registers of the
// shared bank, joining texts, and saving or restoring whole kinds of
// registers.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/KVE_Scripts.h"

namespace {
// Integer arithmetic wraps around at 32 bits.
int WrapAdd(int a, int b) { return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b)); }
int WrapMul(int a, int b) { return static_cast<int>(static_cast<unsigned>(a) * static_cast<unsigned>(b)); }

// Parses "n,x" for an integer instruction; returns the destination index and
// the source as an int, or -1 when a field is missing or a register lies
// outside the bank.
int IntOperands(const char* parms, int allowString, int* value) {
    KVE_RegisterSource src;
    double v = 0;
    if (!KVE_ParseRegisterSource(parms, 0, allowString, &src)) return -1;
    int n = KVE_RegIndex(src.dest);
    if (n < 0 || !KVE_FetchRegisterSource(src, 1, &v)) return -1;
    *value = KVE_FloatToInt(v);
    return n;
}

float ToFloat(double v) { return KVE_DoubleToFloat(v); }

int FloatOperands(const char* parms, int allowString, float* value) {
    KVE_RegisterSource src;
    double v = 0;
    if (!KVE_ParseRegisterSource(parms, 1, allowString, &src)) return -1;
    int n = KVE_RegIndex(src.dest);
    if (n < 0 || !KVE_FetchRegisterSource(src, 0, &v)) return -1;
    *value = ToFloat(v);
    return n;
}

// Drops the line end that the last line of a script keeps in its parameters.
size_t LengthWithoutLineEnd(const char* text) {
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n')) --n;
    return n;
}

void CopyRegisterText(char* dst, const char* src) { KVE_CopyString(dst, src, kRegisterStringSize); }
}  // namespace

void kveinstr_setInt(char* parms, char* buffer) {
    int value = 0;
    int n = IntOperands(parms, 1, &value);
    if (n >= 0) gScriptVars.ints[n] = value;
}

void kveinstr_setFloat(char* parms, char* buffer) {
    float value = 0;
    int n = FloatOperands(parms, 1, &value);
    if (n >= 0) gScriptVars.floats[n] = value;
}

void kveinstr_addi(char* parms, char* buffer) {
    int value = 0;
    int n = IntOperands(parms, 0, &value);
    if (n >= 0) gScriptVars.ints[n] = WrapAdd(gScriptVars.ints[n], value);
}

void kveinstr_multi(char* parms, char* buffer) {
    int value = 0;
    int n = IntOperands(parms, 0, &value);
    if (n >= 0) gScriptVars.ints[n] = WrapMul(gScriptVars.ints[n], value);
}

void kveinstr_addf(char* parms, char* buffer) {
    float value = 0;
    int n = FloatOperands(parms, 0, &value);
    if (n >= 0) gScriptVars.floats[n] = ToFloat(gScriptVars.floats[n]) + value;
}

void kveinstr_multf(char* parms, char* buffer) {
    float value = 0;
    int n = FloatOperands(parms, 0, &value);
    if (n >= 0) gScriptVars.floats[n] = ToFloat(gScriptVars.floats[n]) * value;
}

void kveinstr_setBool(char* parms, char* buffer) {
    int reg = 0;
    char word[16] = "";
    if (!parms || std::sscanf(parms, "%d,%15s", &reg, word) != 2) return;
    int n = KVE_RegIndex(reg);
    if (n < 0) return;
    if (KVE_EqualString(word, "true")) gScriptVars.bools[n] = 1;
    else if (KVE_EqualString(word, "false")) gScriptVars.bools[n] = 0;
}

int KVE_ReadSetString(const char* parms, int* n, char* letter, int* m, char* text, size_t textSize) {
    int reg = 0;
    *letter = 0;
    if (!parms || std::sscanf(parms, "%d,%c", &reg, letter) != 2) return 0;
    const char* comma = std::strchr(parms, ',');
    if (!comma) return 0;

    if (*letter == '"') {
        // Quoted text: the register number is the decimal value of what
        // stands before the comma; the text runs from behind the opening
        // quote to the end without its last character (the closing quote).
        *n = KVE_RegIndex(static_cast<int>(std::strtol(parms, nullptr, 10)));
        if (*n < 0) *n = 0;
        const char* start = comma + 2;
        size_t len = LengthWithoutLineEnd(start);
        if (len > 0) --len;
        if (len > 255) len = 255;
        if (len > textSize - 1) len = textSize - 1;
        std::memcpy(text, start, len);
        text[len] = '\0';
        InterpretEscapeSequences(text);
        return 1;
    }

    int src = 1;
    std::sscanf(comma + 2, "%d", &src);
    if (reg < 1) reg = 1;
    if (src < 1) src = 1;
    *n = KVE_RegIndex(reg);
    *m = KVE_RegIndex(src);
    if (*n < 0 || *m < 0) return 0;
    return std::strchr("bfis", *letter) && *letter ? 2 : 0;
}

void KVE_SetStringFrom(int n, char letter, int m) {
    char* dst = gScriptVars.strings[n];
    switch (letter) {
        case 'b': CopyRegisterText(dst, gScriptVars.bools[m] ? "true" : "false"); break;
        case 'f': std::snprintf(dst, kRegisterStringSize, "%f", gScriptVars.floats[m]); break;
        case 'i': std::snprintf(dst, kRegisterStringSize, "%d", gScriptVars.ints[m]); break;
        case 's':
            if (m != n) CopyRegisterText(dst, gScriptVars.strings[m]);
            break;
        default: break;
    }
}

void kveinstr_setString(char* parms, char* buffer) {
    int n = 0, m = 0;
    char letter = 0;
    char text[256];
    switch (KVE_ReadSetString(parms, &n, &letter, &m, text, sizeof text)) {
        case 1: CopyRegisterText(gScriptVars.strings[n], text); break;
        case 2: KVE_SetStringFrom(n, letter, m); break;
        default: break;
    }
}

int KVE_ReadAppend(const char* parms, int* a, int* b) {
    int first = 1, second = 2;
    if (parms && parms[0] != '\0') KVE_ScanTwoInts(parms, &first, &second);
    if (first < 1) first = 1;
    if (second < 1) second = 1;
    *a = KVE_RegIndex(first);
    *b = KVE_RegIndex(second);
    return *a >= 0 && *b >= 0;
}

void KVE_AppendString(int a, int b) {
    char* dst = gScriptVars.strings[a];
    size_t used = strnlen(dst, kRegisterStringSize - 1);
    size_t add = strnlen(gScriptVars.strings[b], kRegisterStringSize - 1);
    // A text is cut to what its register holds; appending a register to
    // itself reads its old length only.
    if (add > kRegisterStringSize - 1 - used) add = kRegisterStringSize - 1 - used;
    std::memmove(dst + used, gScriptVars.strings[b], add);
    dst[used + add] = '\0';
}

void kveinstr_append(char* parms, char* buffer) {
    int a = 0, b = 0;
    if (KVE_ReadAppend(parms, &a, &b)) KVE_AppendString(a, b);
}

namespace {
void CopyKinds(const char* parms, variable_list& to, const variable_list& from) {
    if (!parms) return;
    if (std::strchr(parms, 'i')) std::memcpy(to.ints, from.ints, sizeof to.ints);
    if (std::strchr(parms, 'f')) std::memcpy(to.floats, from.floats, sizeof to.floats);
    if (std::strchr(parms, 'b')) std::memcpy(to.bools, from.bools, sizeof to.bools);
    if (std::strchr(parms, 's')) std::memcpy(to.strings, from.strings, sizeof to.strings);
}
}  // namespace

void kveinstr_push(char* parms, char* buffer) { CopyKinds(parms, gScriptVars2, gScriptVars); }

void kveinstr_pop(char* parms, char* buffer) { CopyKinds(parms, gScriptVars, gScriptVars2); }

void kveinstr_savekey(char* parms, char* buffer) {}
