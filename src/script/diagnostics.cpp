// The player's diagnostics on standard error: script texts as they are
// loaded, files that are missing or unreadable, each on one line naming the
// script file and line that caused it.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <unordered_set>

#include "script/KVE_Diagnostics.h"

KVE_OutputFunc toDiagnostics = nullptr;

namespace {
// Lines already given: a script refreshed every frame, or a sound that
// fails in a loop, is told about once. A game that makes ever new mistakes
// (names counted up in a loop) is told about its first ones only, so that
// neither the memory of them nor standard error grows without end.
constexpr size_t kMaxDiagnostics = 1000;
std::unordered_set<std::string> gGiven;

void ForgetGivenDiagnostics() { gGiven.clear(); }
KVE_ResetRegistration gResetGiven(ForgetGivenDiagnostics);
}  // namespace

void KVE_Diagnose(const char* file, int line, const char* what) {
    if (!toDiagnostics || !what) return;
    std::string text;
    if (file && file[0]) {
        text = file;
        if (line > 0) text += ":" + std::to_string(line);
        text += ": ";
    }
    text += what;
    if (gGiven.size() > kMaxDiagnostics || !gGiven.insert(text).second) return;
    if (gGiven.size() > kMaxDiagnostics) {
        toDiagnostics("(no further diagnostics: too many)");
        return;
    }
    toDiagnostics(text.c_str());
}

void KVE_DiagnoseHere(const char* what, const char* file) {
    if (!toDiagnostics) return;
    int line = 0;
    const char* running = KVE_RunningScriptPlace(&line);
    if (running) {
        KVE_Diagnose(running, line, what);
    } else {
        KVE_Diagnose(file, 0, what);
    }
}

void KVE_DiagnoseScriptText(const char* signature, const char* text) {
    if (!toDiagnostics || !text) return;
    KVE_ScriptFindings(text, [&](const KVE_CheckFinding* f, const KVE_OperandNote* n) {
        if (f) {
            KVE_Diagnose(signature, f->line, f->what);
        } else {
            KVE_Diagnose(signature, n->line, (std::string(n->word) + ": " + n->what).c_str());
        }
    });
}

void KVE_DiagnoseMissingFile(const char* what, const char* name, const char* tried) {
    if (!toDiagnostics) return;
    const std::string text =
        std::string(what) + " \"" + (name ? name : "") + "\" not found (tried " + (tried ? tried : "") + ")";
    KVE_DiagnoseHere(text.c_str());
}

void KVE_DiagnoseImageFile(const char* path) {
    if (!toDiagnostics || !path) return;
    struct stat info;
    std::string text;
    if (stat(path, &info) != 0) {
        text = std::string("image \"") + path + "\" not found";
    } else if (S_ISDIR(info.st_mode)) {
        text = std::string("image \"") + path + "\" is a folder, not an image file";
    } else {
        text = std::string("\"") + path + "\" is not a readable PNG, BMP or JPEG image";
    }
    KVE_DiagnoseHere(text.c_str());
}
