// The index of the instruction table by first character, the lookup of a
// command word, the running of one command, and the splitting of a script
// line into command word and parameter text.
#include <cstring>

#include "script/KVE_Scripts.h"
#include "script/operand_fields.h"

KVE_Instruction* sortedArrays[kInstructionBuckets] = {};
int gScriptCommandArraySizes[kInstructionBuckets] = {};

namespace {
bool gIndexBuilt = false;

// Bucket of a command word's first character: a..z are 0..25, 0..9 are
// 26..35; every other character has none (-1).
int BucketOf(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= '0' && c <= '9') return c - 22;
    return -1;
}

bool IsScanSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}  // namespace

void BuiltScriptCommandArrays() {
    // The table never changes, so the index is built once; compiled lines
    // keep pointers into it, which a rebuild would leave dangling.
    if (gIndexBuilt) return;
    for (int b = 0; b < kInstructionBuckets; ++b) gScriptCommandArraySizes[b] = 0;
    for (int i = 0; !KVE_EqualString(gAllInstructions[i].name, "NULL"); ++i) {
        int b = BucketOf(gAllInstructions[i].name[0]);
        if (b >= 0) gScriptCommandArraySizes[b]++;
    }
    int fill[kInstructionBuckets] = {};
    for (int b = 0; b < kInstructionBuckets; ++b) {
        // One entry more than the bucket holds, kept empty.
        if (gScriptCommandArraySizes[b] > 0)
            sortedArrays[b] = new KVE_Instruction[gScriptCommandArraySizes[b] + 1]();
    }
    for (int i = 0; !KVE_EqualString(gAllInstructions[i].name, "NULL"); ++i) {
        int b = BucketOf(gAllInstructions[i].name[0]);
        if (b >= 0) sortedArrays[b][fill[b]++] = gAllInstructions[i];
    }
    gIndexBuilt = true;
}

KVE_Instruction* GetKVEInstruction(const char* cmdStr) {
    if (!cmdStr || cmdStr[0] == '\0' || cmdStr[1] == '\0') return nullptr;
    if (!gIndexBuilt) BuiltScriptCommandArrays();
    int b = BucketOf(cmdStr[0]);
    if (b < 0) return nullptr;
    KVE_Instruction* bucket = sortedArrays[b];
    for (int i = 0; i < gScriptCommandArraySizes[b]; ++i) {
        if (KVE_EqualString(bucket[i].name + 1, cmdStr + 1)) return &bucket[i];
    }
    return nullptr;
}

macroScript* GetMacro(const char* name) {
    if (!name) return nullptr;
    for (macroScript* m = baseMacro.next; m; m = m->next) {
        if (KVE_EqualString(m->name, name)) return m;
    }
    return nullptr;
}

int ExecuteKVECommand(const char* cmdStr, char* parms, char* buffer) {
    if (KVE_Instruction* instr = GetKVEInstruction(cmdStr)) {
        // Text given here is read by the handler itself.
        KVE_RunningFieldsScope fields(nullptr);
        if (instr->func) instr->func(parms, buffer);
        return 1;
    }
    if (macroScript* m = GetMacro(cmdStr)) {
        ExecuteCompiledKVEScript(m->theScript);
        return 1;
    }
    return 0;
}

void MakeKVECommandOutOfLine(char* theLine, char* cmdStr, char* parms) {
    cmdStr[0] = '\0';
    parms[0] = '\0';
    if (!theLine) return;
    if (char* comment = std::strstr(theLine, "//")) *comment = '\0';

    const char* p = theLine;
    while (*p && IsScanSpace(*p)) ++p;
    // The command word: up to the first white space; longer words are cut
    // to kCommandWordSize-1 characters and their rest skipped.
    int n = 0;
    while (*p && !IsScanSpace(*p)) {
        if (n < kCommandWordSize - 1) cmdStr[n++] = *p;
        ++p;
    }
    cmdStr[n] = '\0';
    while (*p && IsScanSpace(*p)) ++p;

    // The parameter text: the rest of the line (a final CR stays in it),
    // cut to kLineParmsSize-1 characters, without blanks and tabs outside
    // double quotes.
    bool inQuotes = false;
    n = 0;
    for (; *p && *p != '\n' && n < kLineParmsSize - 1; ++p) {
        if (*p == '"') inQuotes = !inQuotes;
        if (!inQuotes && (*p == ' ' || *p == '\t')) continue;
        parms[n++] = *p;
    }
    parms[n] = '\0';
}
