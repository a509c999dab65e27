// Named-variable instructions: declaring script variables and moving values
// between named variables and the register bank.
#include <cstdio>
#include <cstring>

#include "script/KVE_Scripts.h"

namespace {
// The `"name",n` operand of the load and store instructions. Returns the
// register index, or -1 when the name is missing or the register lies
// outside the bank. A missing or zero register number means register 1.
int NameAndRegister(const char* parms, char* name) {
    int reg = 1;
    int fields = KVE_ScanQuotedName(parms, name, kVarNameSize, &reg);
    if (fields < 1) return -1;
    if (fields < 2 || reg == 0) reg = 1;
    return KVE_RegIndex(reg);
}
}  // namespace

void kveinstr_loadInt(char* parms, char* buffer) {
    char name[kVarNameSize];
    int n = NameAndRegister(parms, name);
    if (n < 0) return;
    gScriptVars.ints[n] = GetInt(name);
    KVE_AppendResult(buffer, " // %d", gScriptVars.ints[n]);
}

void kveinstr_loadFloat(char* parms, char* buffer) {
    char name[kVarNameSize];
    int n = NameAndRegister(parms, name);
    if (n < 0) return;
    gScriptVars.floats[n] = GetFloat(name);
    KVE_AppendResult(buffer, " // %f", gScriptVars.floats[n]);
}

void kveinstr_loadBool(char* parms, char* buffer) {
    char name[kVarNameSize];
    int n = NameAndRegister(parms, name);
    if (n < 0) return;
    gScriptVars.bools[n] = GetBoolean(name);
    KVE_AppendResult(buffer, gScriptVars.bools[n] ? " // true" : " // false");
}

void kveinstr_loadString(char* parms, char* buffer) {
    char name[kVarNameSize];
    int n = NameAndRegister(parms, name);
    if (n < 0) return;
    KVE_CopyString(gScriptVars.strings[n], GetString_KVE(name), kRegisterStringSize);
    KVE_AppendResult(buffer, " // %s", gScriptVars.strings[n]);
}

void kveinstr_storeInt(char* parms, char* buffer) {
    char name[kVarNameSize];
    int n = NameAndRegister(parms, name);
    if (n >= 0) SetInt(name, gScriptVars.ints[n]);
}

void kveinstr_storeFloat(char* parms, char* buffer) {
    char name[kVarNameSize];
    int n = NameAndRegister(parms, name);
    if (n >= 0) SetFloat(name, static_cast<float>(gScriptVars.floats[n]));
}

void kveinstr_storeBool(char* parms, char* buffer) {
    char name[kVarNameSize];
    int n = NameAndRegister(parms, name);
    if (n >= 0) SetBoolean(name, gScriptVars.bools[n]);
}

void kveinstr_storeString(char* parms, char* buffer) {
    char name[kVarNameSize];
    int n = NameAndRegister(parms, name);
    // The variable keeps what fits its storage (32 characters for a script
    // variable); the register keeps the whole text.
    if (n >= 0) SetString_KVE(name, gScriptVars.strings[n]);
}

void kveinstr_def(char* parms, char* buffer) {
    if (!parms) return;
    char name[kVarNameSize] = "";
    char scope = 0;
    if (parms[0] == '"') {
        int dummy = 0;
        if (KVE_ScanQuotedName(parms, name, sizeof name, &dummy) < 1) return;
        const char* close = std::strchr(parms + 1, '"');
        if (close && close[1] == ',') scope = close[2];
    } else {
        // Unquoted: the name runs to the comma, the scope letter follows it.
        size_t len = std::strcspn(parms, ",\r\n");
        if (len == 0) return;
        size_t keep = len < sizeof name - 1 ? len : sizeof name - 1;
        std::memcpy(name, parms, keep);
        name[keep] = '\0';
        if (parms[len] == ',') scope = parms[len + 1];
    }
    if (scope == 'p' && selHuman) {
        InstallHumanVariablePointer(selHuman, name, nullptr, 1);
    } else {
        InstallKVEVariablePointer(name, nullptr, 1);
    }
}
