// The script checker: reports block words outside their block, unmatched
// block counts and unknown command words. The console gets them as script
// comments; the load-time diagnostics and korvane-check get each finding with
// its line.
#include <cstdio>
#include <cstring>

#include "script/KVE_Diagnostics.h"
#include "script/KVE_Scripts.h"

namespace {
// Turns each finding into two texts, a console line (msg) and a short description (what), and
// hands both to the report callback; it counts only the findings sent as errors.
class Checker {
public:
    // The callback is held by reference, so it must outlive the Checker; in KVE_CheckScript it is
    // the caller's parameter.
    explicit Checker(const KVE_CheckReport& report) : report_(report) {}

    // A block word standing outside its block: "// ERROR l.<line>: "<word>"
    // out of <block>".
    void OutOf(int lineNumber, const char* word, const char* block) {
        char msg[128];
        std::snprintf(msg, sizeof msg, "// ERROR l.%d: \"%s\" out of %s\n", lineNumber, word, block);
        char what[96];
        std::snprintf(what, sizeof what, "\"%s\" out of %s", word, block);
        Send(lineNumber, true, false, msg, what);
    }

    // A warning, not counted as an error: the console line carries the whole line text, while the
    // description names only the command word.
    void Unknown(int lineNumber, const char* cmd, const char* lineText) {
        char msg[kScriptLineSize + 128];
        std::snprintf(msg, sizeof msg, "// WARNING l.%d: Unknown command: %s\n", lineNumber, lineText);
        char what[kCommandWordSize + 96];
        std::snprintf(what, sizeof what, "unknown command \"%s\": not an instruction, control word or known macro",
                      cmd);
        Send(lineNumber, false, false, msg, what);
    }

    // Opening and closing words of one kind of block whose counts differ;
    // reported at the text's last line.
    void Counts(int lastLine, const char* open, int opened, const char* close, int closed) {
        // Only totals are compared, so "endif" followed by "if" passes here (1 and 1); the stray
        // endif is reported by OutOf instead.
        if (opened == closed) return;
        char msg[192];
        std::snprintf(msg, sizeof msg,
                      "// ERROR: Amount of \"%s\" does not match amount of \"%s\"\n// %s: %d\t\t%s: %d\n", open,
                      close, open, opened, close, closed);
        char what[128];
        std::snprintf(what, sizeof what, "%d \"%s\" but %d \"%s\" in the script", opened, open, closed, close);
        // atEnd marks a finding placed at the last line rather than at a line where a word stood.
        Send(lastLine, true, true, msg, what);
    }

    int errors() const { return errors_; }

private:
    void Send(int line, bool error, bool atEnd, const char* msg, const char* what) {
        // Unknown sends error=false, so warnings never raise the returned count.
        if (error) ++errors_;
        report_(KVE_CheckFinding{line, error, atEnd, msg, what});
    }

    const KVE_CheckReport& report_;
    int errors_ = 0;
};
}  // namespace

// Returns the number of errors; a null text yields 0 and no findings.
int KVE_CheckScript(const char* text, const KVE_CheckReport& report) {
    if (!text) return 0;
    Checker check(report);
    int lineNumber = 0;
    int ifs = 0, endifs = 0, repeats = 0, endrepeats = 0, loops = 0, endloops = 0;
    int ifDepth = 0, repeatDepth = 0, loopDepth = 0;
    char line[kScriptLineSize];
    char cmd[kCommandWordSize];
    char parms[kLineParmsSize];
    int length = static_cast<int>(std::strlen(text));
    int pos = 0;
    while (KVE_NextScriptLine(text, length, &pos, line, sizeof line)) {
        ++lineNumber;
        // Strips a '#' in the first and in the second position, as the compiler does, so both read
        // the same command word; "##if" skips 2.
        int skip = (line[0] == '#') + (line[0] != '\0' && line[1] == '#');
        char* rest = line + skip;
        // The parser writes a terminator at any "//", so the line text later given to Unknown
        // lacks its comment.
        MakeKVECommandOutOfLine(rest, cmd, parms);
        if (KVE_EqualString(cmd, "if")) {
            ++ifs;
            ++ifDepth;
        } else if (KVE_EqualString(cmd, "else")) {
            // "else" changes neither depth nor counts.
            if (ifDepth <= 0) check.OutOf(lineNumber, "else", "if-statement");
        } else if (KVE_EqualString(cmd, "endif")) {
            // The depth keeps going below zero, so after a stray endif a later "if" only returns
            // it to 0. In "endif", "if", "else", the else is then reported too.
            if (--ifDepth < 0) check.OutOf(lineNumber, "endif", "if-statement");
            ++endifs;
        } else if (KVE_EqualString(cmd, "repeat")) {
            ++repeats;
            ++repeatDepth;
        } else if (KVE_EqualString(cmd, "endrepeat")) {
            ++endrepeats;
            if (--repeatDepth < 0) check.OutOf(lineNumber, "endrepeat", "repeat-loop");
        } else if (KVE_EqualString(cmd, "exitrepeat")) {
            if (repeatDepth <= 0) check.OutOf(lineNumber, "exitrepeat", "repeat-loop");
        } else if (KVE_EqualString(cmd, "loop")) {
            ++loops;
            ++loopDepth;
        } else if (KVE_EqualString(cmd, "endloop")) {
            ++endloops;
            if (--loopDepth < 0) check.OutOf(lineNumber, "endloop", "loop");
        } else if (KVE_EqualString(cmd, "exitloop")) {
            if (loopDepth <= 0) check.OutOf(lineNumber, "exitloop", "loop");
        } else if (KVE_EqualString(cmd, "begin") || KVE_EqualString(cmd, "end") || KVE_EqualString(cmd, "idle")) {
            // accepted as they stand
        } else if (cmd[0] != '\0' && !GetKVEInstruction(cmd) && !GetMacro(cmd)) {
            // The last line of a text keeps its line end; it is not part of
            // the reported text.
            size_t n = std::strlen(rest);
            while (n > 0 && (rest[n - 1] == '\r' || rest[n - 1] == '\n')) rest[--n] = '\0';
            check.Unknown(lineNumber, cmd, rest);
        }
    }
    const int lastLine = lineNumber > 0 ? lineNumber : 1;
    check.Counts(lastLine, "if", ifs, "endif", endifs);
    check.Counts(lastLine, "repeat", repeats, "endrepeat", endrepeats);
    check.Counts(lastLine, "loop", loops, "endloop", endloops);
    return check.errors();
}

int FindBugsInScript(const char* text) {
    // The console gets only the message text; the description and line are dropped, and the error
    // count is returned.
    return KVE_CheckScript(text, [](const KVE_CheckFinding& f) { OutputToConsole(f.message); });
}
