// Script texts and instruction lines as the engine holds and runs them.
#pragma once

#include <initializer_list>
#include <string>

#include "KVE.h"
#include "script/KVE_Scripts.h"

namespace kvetest {

// Joins lines with CR, the line end of script texts in memory.
inline std::string ScriptLines(std::initializer_list<const char*> lines) {
    std::string t;
    for (const char* l : lines) {
        t += l;
        t += '\r';
    }
    return t;
}

// Runs one instruction line through the instruction table, as the text
// interpreter does (no result buffer).
inline void ExecLine(const char* line) {
    char copy[kScriptLineSize];
    char cmd[kCommandWordSize];
    char parms[kLineParmsSize];
    KVE_CopyString(copy, line);
    MakeKVECommandOutOfLine(copy, cmd, parms);
    ExecuteKVECommand(cmd, parms, nullptr);
}

// The same with a result buffer; returns the text left in it.
inline std::string ExecLineResult(const char* line) {
    char copy[kScriptLineSize];
    char cmd[kCommandWordSize];
    char parms[kLineParmsSize];
    char buffer[kResultBufferSize] = "";
    KVE_CopyString(copy, line);
    MakeKVECommandOutOfLine(copy, cmd, parms);
    ExecuteKVECommand(cmd, parms, buffer);
    return buffer;
}

}  // namespace kvetest
