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

// A block word standing outside its block: "// ERROR l.<line>: "<word>" out
// of <block>". Returns 1 (one error).
int ReportOutOf(int lineNumber, const char* word, const char* block) {
    char msg[128];
    std::snprintf(msg, sizeof msg, "// ERROR l.%d: \"%s\" out of %s\n", lineNumber, word, block);
    return Report(msg);
}

// Opening and closing words of one kind of block whose counts differ.
// Returns the number of errors reported (0 or 1).
int ReportCounts(const char* open, int opened, const char* close, int closed) {
    if (opened == closed) return 0;
    char msg[192];
    std::snprintf(msg, sizeof msg, "// ERROR: Amount of \"%s\" does not match amount of \"%s\"\n// %s: %d\t\t%s: %d\n",
                  open, close, open, opened, close, closed);
    return Report(msg);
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
                errors += ReportOutOf(lineNumber, "else", "if-statement");
            }
        } else if (KVE_EqualString(cmd, "endif")) {
            if (--ifDepth < 0) {
                errors += ReportOutOf(lineNumber, "endif", "if-statement");
            }
            ++endifs;
        } else if (KVE_EqualString(cmd, "repeat")) {
            ++repeats;
            ++repeatDepth;
        } else if (KVE_EqualString(cmd, "endrepeat")) {
            ++endrepeats;
            if (--repeatDepth < 0) {
                errors += ReportOutOf(lineNumber, "endrepeat", "repeat-loop");
            }
        } else if (KVE_EqualString(cmd, "exitrepeat")) {
            if (repeatDepth <= 0) {
                errors += ReportOutOf(lineNumber, "exitrepeat", "repeat-loop");
            }
        } else if (KVE_EqualString(cmd, "loop")) {
            ++loops;
            ++loopDepth;
        } else if (KVE_EqualString(cmd, "endloop")) {
            ++endloops;
            if (--loopDepth < 0) {
                errors += ReportOutOf(lineNumber, "endloop", "loop");
            }
        } else if (KVE_EqualString(cmd, "exitloop")) {
            if (loopDepth <= 0) {
                errors += ReportOutOf(lineNumber, "exitloop", "loop");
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
    errors += ReportCounts("if", ifs, "endif", endifs);
    errors += ReportCounts("repeat", repeats, "endrepeat", endrepeats);
    errors += ReportCounts("loop", loops, "endloop", endloops);
    return errors;
}
