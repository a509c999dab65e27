// Operand notes of a whole script text: every instruction line's parameters
// are held against the forms its instruction accepts. And the findings of a
// text in the order authors read them: by line, the checker's and the notes
// together.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "script/KVE_Diagnostics.h"
#include "script/operand_forms.h"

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
        for (const std::string& what : KVE_CheckOperandsOf(cmd, parms))
            report(KVE_OperandNote{lineNumber, cmd, what.c_str()});
    }
}

int KVE_ScriptFindings(const char* text, const KVE_FindingReport& report) {
    struct Entry {
        int order;  // the checker's finding of a line, then its notes, then the block counts
        KVE_CheckFinding check;
        KVE_OperandNote note;
        std::string message, what, word;
    };
    std::vector<Entry> entries;
    const int errors = KVE_CheckScript(text, [&](const KVE_CheckFinding& f) {
        entries.push_back({f.atEnd ? 2 : 0, f, {}, f.message, f.what, ""});
    });
    KVE_CheckScriptOperands(text, [&](const KVE_OperandNote& n) {
        entries.push_back({1, {}, n, "", n.what, n.word});
    });
    auto line = [](const Entry& e) { return e.order == 1 ? e.note.line : e.check.line; };
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        return line(a) != line(b) ? line(a) < line(b) : a.order < b.order;
    });
    for (Entry& e : entries) {
        if (e.order == 1) {
            e.note.word = e.word.c_str();
            e.note.what = e.what.c_str();
            report(nullptr, &e.note);
        } else {
            e.check.message = e.message.c_str();
            e.check.what = e.what.c_str();
            report(&e.check, nullptr);
        }
    }
    return errors;
}
