// The cache of script file texts and the record of diagnosed texts.
#include "script/script_file_cache.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "KVE_FileStamp.h"
#include "script/KVE_Diagnostics.h"
#include "script/KVE_Scripts.h"

namespace {

struct KeptScript {
    KVE_UnchangedFile file;
    std::string text;  // as ReadScriptFile gives it: CR line ends
};

std::unordered_map<std::string, KeptScript> gKept;
// Signature, text and macro state of every text diagnosed.
std::unordered_set<std::string> gDiagnosed;
unsigned long gMacroEpoch = 0;

void ForgetAll() {
    gKept.clear();
    gDiagnosed.clear();
    gMacroEpoch = 0;
}
KVE_ResetRegistration gResetKept(ForgetAll);

// The names a checker may take for macros: the list only grows between two
// emptyings, so its length and the number of emptyings tell it.
std::string MacroState() {
    unsigned long count = 0;
    for (macroScript* m = baseMacro.next; m; m = m->next) ++count;
    return std::to_string(gMacroEpoch) + "/" + std::to_string(count);
}

}  // namespace

int ReadScriptFileKept(const char* path, char* text) {
    if (!path) return ReadScriptFile(path, text);
    auto it = gKept.find(path);
    if (it != gKept.end()) {
        if (it->second.file.Unchanged(path)) {
            std::memcpy(text, it->second.text.c_str(), it->second.text.size() + 1);
            return 1;
        }
        gKept.erase(it);
    }
    KVE_UnchangedFile file;
    const bool stamped = file.Remember(path);
    const int r = ReadScriptFile(path, text);
    if (r == 1 && stamped && file.Unchanged(path)) gKept[path] = KeptScript{std::move(file), std::string(text)};
    return r;
}

void KVE_DiagnoseScriptTextOnce(const char* signature, const char* text) {
    if (!toDiagnostics || !signature || !text) return;
    std::string key = MacroState();
    key += '\n';
    key += signature;
    key += '\0';
    key += text;
    if (!gDiagnosed.insert(std::move(key)).second) return;
    KVE_DiagnoseScriptText(signature, text);
}

void KVE_NoteMacrosDropped() { ++gMacroEpoch; }
