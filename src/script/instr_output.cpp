// The output instruction: writes a text to the console channel.
#include <cstring>

#include "script/KVE_Scripts.h"

void kveinstr_output(char* parms, char* buffer) {
    if (!parms || parms[0] == '\0') {
        OutputToConsole(gScriptVars.strings[0]);
        return;
    }
    // The quoted text without its quotes (the first and the last character),
    // ignoring the line end that the last line of a script keeps.
    size_t len = std::strlen(parms);
    while (len > 0 && (parms[len - 1] == '\r' || parms[len - 1] == '\n')) --len;
    if (len == 0) {
        OutputToConsole(gScriptVars.strings[0]);
        return;
    }
    char text[1024];
    size_t inner = len >= 2 ? len - 2 : 0;
    if (inner > sizeof text - 1) inner = sizeof text - 1;
    std::memcpy(text, parms + 1, inner);
    text[inner] = '\0';
    OutputToConsole(InterpretEscapeSequences(text));
}
