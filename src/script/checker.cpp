// The script checker: reports block words outside their block, unmatched
// block counts and unknown command words, as script comments on the console.
#include <cstdio>
#include <cstring>

#include "script/KVE_Scripts.h"

namespace {
int Report(const char* text) {
    OutputToConsole(text);
    return std::strncmp(text, "// ERROR", 8) == 0 ? 1 : 0;
}
}  // namespace

int FindBugsInScript(const char* text) {
    if (!text) return 0;
    int errors = 0;
    int lineNumber = 0;
    int ifs = 0, endifs = 0, repeats = 0, endrepeats = 0, loops = 0, endloops = 0;
    int ifDepth = 0, repeatDepth = 0, loopDepth = 0;
    char line[kScriptLineSize];
    char cmd[kCommandWordSize];
    char parms[kLineParmsSize];
    char msg[kScriptLineSize + 128];
    int length = static_cast<int>(std::strlen(text));
    int pos = 0;
    while (KVE_NextScriptLine(text, length, &pos, line, sizeof line)) {
        ++lineNumber;
        int skip = (line[0] == '#') + (line[0] != '\0' && line[1] == '#');
        char* rest = line + skip;
        MakeKVECommandOutOfLine(rest, cmd, parms);
        if (KVE_EqualString(cmd, "if")) {
            ++ifs;
            ++ifDepth;
        } else if (KVE_EqualString(cmd, "else")) {
            if (ifDepth <= 0) {
                std::snprintf(msg, sizeof msg, "// ERROR l.%d: \"else\" out of if-statement\n", lineNumber);
                errors += Report(msg);
            }
        } else if (KVE_EqualString(cmd, "endif")) {
            if (--ifDepth < 0) {
                std::snprintf(msg, sizeof msg, "// ERROR l.%d: \"endif\" out of if-statement\n", lineNumber);
                errors += Report(msg);
            }
            ++endifs;
        } else if (KVE_EqualString(cmd, "repeat")) {
            ++repeats;
            ++repeatDepth;
        } else if (KVE_EqualString(cmd, "endrepeat")) {
            ++endrepeats;
            if (--repeatDepth < 0) {
                std::snprintf(msg, sizeof msg, "// ERROR l.%d: \"endrepeat\" out of repeat-loop\n", lineNumber);
                errors += Report(msg);
            }
        } else if (KVE_EqualString(cmd, "exitrepeat")) {
            if (repeatDepth <= 0) {
                std::snprintf(msg, sizeof msg, "// ERROR l.%d: \"exitrepeat\" out of repeat-loop\n", lineNumber);
                errors += Report(msg);
            }
        } else if (KVE_EqualString(cmd, "loop")) {
            ++loops;
            ++loopDepth;
        } else if (KVE_EqualString(cmd, "endloop")) {
            ++endloops;
            if (--loopDepth < 0) {
                std::snprintf(msg, sizeof msg, "// ERROR l.%d: \"endloop\" out of loop\n", lineNumber);
                errors += Report(msg);
            }
        } else if (KVE_EqualString(cmd, "exitloop")) {
            if (loopDepth <= 0) {
                std::snprintf(msg, sizeof msg, "// ERROR l.%d: \"exitloop\" out of loop\n", lineNumber);
                errors += Report(msg);
            }
        } else if (KVE_EqualString(cmd, "begin") || KVE_EqualString(cmd, "end") || KVE_EqualString(cmd, "idle")) {
            // accepted as they stand
        } else if (cmd[0] != '\0' && !GetKVEInstruction(cmd) && !GetMacro(cmd)) {
            // The last line of a text keeps its line end; it is not part of
            // the reported text.
            size_t n = std::strlen(rest);
            while (n > 0 && (rest[n - 1] == '\r' || rest[n - 1] == '\n')) rest[--n] = '\0';
            std::snprintf(msg, sizeof msg, "// WARNING l.%d: Unknown command: %s\n", lineNumber, rest);
            errors += Report(msg);
        }
    }
    if (ifs != endifs) {
        std::snprintf(msg, sizeof msg,
                      "// ERROR: Amount of \"if\" does not match amount of \"endif\"\n// if: %d\t\tendif: %d\n", ifs,
                      endifs);
        errors += Report(msg);
    }
    if (repeats != endrepeats) {
        std::snprintf(msg, sizeof msg,
                      "// ERROR: Amount of \"repeat\" does not match amount of \"endrepeat\"\n// repeat: %d\t\t"
                      "endrepeat: %d\n",
                      repeats, endrepeats);
        errors += Report(msg);
    }
    if (loops != endloops) {
        std::snprintf(msg, sizeof msg,
                      "// ERROR: Amount of \"loop\" does not match amount of \"endloop\"\n// loop: %d\t\tendloop: %d\n",
                      loops, endloops);
        errors += Report(msg);
    }
    return errors;
}
