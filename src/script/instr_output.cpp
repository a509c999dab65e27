// The output instruction: writes a text to the console channel.
#include <cstring>

#include "script/KVE_Scripts.h"

int KVE_ReadOutputText(const char* parms, char* text, size_t textSize) {
    if (!parms || parms[0] == '\0') return 0;
    // The quoted text without its quotes (the first and the last character),
    // ignoring the line end that the last line of a script keeps.
    size_t len = std::strlen(parms);
    while (len > 0 && (parms[len - 1] == '\r' || parms[len - 1] == '\n')) --len;
    if (len == 0) return 0;
    size_t inner = len >= 2 ? len - 2 : 0;
    if (inner > 1023) inner = 1023;
    if (inner > textSize - 1) inner = textSize - 1;
    std::memcpy(text, parms + 1, inner);
    text[inner] = '\0';
    InterpretEscapeSequences(text);
    return 1;
}

void kveinstr_output(char* parms, char* buffer) {
    char text[1024];
    if (KVE_ReadOutputText(parms, text, sizeof text)) OutputToConsole(text);
    else OutputToConsole(gScriptVars.strings[0]);
}
