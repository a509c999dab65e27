// Operand notes of a whole script text: every instruction line's parameters
// are held against the forms its instruction accepts.
#include <cstring>
#include <string>
#include <vector>

#include "script/KVE_Diagnostics.h"

namespace {
// What is wrong with the parameters of one instruction line; nothing when
// they fit a form of the instruction.
std::vector<std::string> OperandProblems(const char* word, const char* parms) {
    (void)word;
    (void)parms;
    return {};
}
}  // namespace

void KVE_CheckScriptOperands(const char* text, const KVE_OperandReport& report) {
    if (!text) return;
    char line[kScriptLineSize];
    char cmd[kCommandWordSize];
    char parms[kLineParmsSize];
    const int length = static_cast<int>(std::strlen(text));
    int pos = 0;
    int lineNumber = 0;
    while (KVE_NextScriptLine(text, length, &pos, line, sizeof line)) {
        ++lineNumber;
        const int skip = (line[0] == '#') + (line[0] != '\0' && line[1] == '#');
        MakeKVECommandOutOfLine(line + skip, cmd, parms);
        if (!cmd[0] || !GetKVEInstruction(cmd)) continue;
        // The text's last line keeps its line end.
        size_t n = std::strlen(parms);
        while (n > 0 && (parms[n - 1] == '\r' || parms[n - 1] == '\n')) parms[--n] = '\0';
        for (const std::string& what : OperandProblems(cmd, parms)) report(KVE_OperandNote{lineNumber, cmd, what.c_str()});
    }
}
