// What --watch does with a changed file of the game folder: every script
// record loaded from it is refreshed as the "script" instruction refreshes
// one (the checker runs, the new text replaces the old and starts from its
// first line), and a cached texture made from it is read again into the same
// texture. The console names each file refreshed.
#include <climits>
#include <cstdlib>
#include <string>

#include "render/KVE_Textures.h"
#include "script/KVE_Scripts.h"
#include "shell/KVE_win_types.h"

namespace {
// The file a name leads to, "" when it leads to none.
std::string Resolved(const char* name) {
    char buf[PATH_MAX];
    return name && realpath(name, buf) ? std::string(buf) : std::string();
}

// A script signature names the changed file: the same text, or another
// spelling of the same path ("./Scripts/a.txt").
bool NamesFile(const char* signature, const std::string& rel, const std::string& resolved) {
    if (!signature[0]) return false;  // macros have none
    if (KVE_EqualString(signature, rel.c_str())) return true;
    return !resolved.empty() && Resolved((std::string(routePath) + signature).c_str()) == resolved;
}

void Refresh(human_being* owner, const char* signature) {
    human_being* const keep = selHuman;
    selHuman = owner;
    KVESetScript(signature, -1);
    selHuman = keep;
}

// Refreshes the first script of a list that came from the file; 1 when one did.
int RefreshIn(KVE_scripter* first, human_being* owner, const std::string& rel, const std::string& resolved) {
    for (KVE_scripter* s = first; s; s = s->next) {
        if (!NamesFile(s->signature, rel, resolved)) continue;
        // Copied: the refresh rewrites the record it finds.
        char signature[kSignatureSize];
        KVE_CopyString(signature, s->signature);
        Refresh(owner, signature);
        return 1;
    }
    return 0;
}
}  // namespace

void KVE_RefreshChangedFile(const char* relPath) {
    if (!relPath || !*relPath) return;
    const std::string rel = relPath;
    const std::string resolved = Resolved((std::string(routePath) + rel).c_str());
    int scripts = RefreshIn(baseScript.next, nullptr, rel, resolved);
    if (baseHuman) {
        for (human_being* h = baseHuman->next; h; h = h->next) scripts += RefreshIn(h->scripts, h, rel, resolved);
    }
    if (scripts > 0) {
        const std::string line = "// Refreshed script: " + rel + "\n";
        OutputToConsole(line.c_str());
    }
    if (ReloadCachedTexture(rel.c_str())) {
        const std::string line = "// Reloaded texture: " + rel + "\n";
        OutputToConsole(line.c_str());
    }
}
