// The object list: creation from a model file, naming by model signature,
// identity numbers, look-up by name and removal.
#include <cstring>

#include "KVE.h"
#include "models/KVE_Models.h"
#include "script/KVE_Scripts.h"
#include "world/KVE_Objects.h"

long gBiggestID = 0;
human_being wasteHuman = {};
human_being* gPokeObject = nullptr;

namespace {

bool FileExists(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// "<folder>Models/<name>"; false when the path does not fit.
bool ModelPath(char* out, size_t size, const char* folder, const char* modelName) {
    int n = std::snprintf(out, size, "%sModels%c%s", folder, kDirectoryDevider, modelName);
    return n > 0 && static_cast<size_t>(n) < size;
}

void ResetObjectList() {
    // Records still linked are freed; the sentinel stays for the whole run.
    DisposeAllHumans();
    gBiggestID = 0;
    wasteHuman = human_being{};
    gPokeObject = nullptr;
}
KVE_ResetRegistration gResetObjects(ResetObjectList);

// Forgets every global reference to an object that is going away.
void ForgetHuman(human_being* h) {
    if (selHuman == h) selHuman = nullptr;
    if (gHumanScriptTarget == h) gHumanScriptTarget = nullptr;
    if (gHitPerson == h) gHitPerson = nullptr;
    if (gPokeObject == h) gPokeObject = nullptr;
    if (humanPtr == h) humanPtr = baseHuman;
    if (h && h->mdl && gSelBone >= h->mdl->bones && gSelBone <= h->mdl->bones + h->mdl->numBones)
        gSelBone = nullptr;
    if (h && h->mdl && selBone >= h->mdl->bones && selBone <= h->mdl->bones + h->mdl->numBones)
        selBone = nullptr;
}

}  // namespace

void InitObjectList() {
    if (!baseHuman) {
        baseHuman = new human_being();
        baseHuman->next = nullptr;
    }
}

human_being* AddHuman2(const char* modelName) {
    if (!modelName) return nullptr;
    char path[kPathSize * 2];
    if (!ModelPath(path, sizeof path, currentLevelFolder, modelName) || !FileExists(path)) {
        if (!ModelPath(path, sizeof path, routePath, modelName) || !FileExists(path)) return nullptr;
    }
    InitObjectList();
    for (humanPtr = baseHuman; humanPtr->next; humanPtr = humanPtr->next) {
    }
    human_being* last = humanPtr;
    human_being* h = new human_being();
    last->next = h;
    ZeroHuman(h);
    h->tempf[0] = 100.0f;
    h->next = nullptr;

    kvnmdl* mdl = new kvnmdl();
    mdl->next = nullptr;
    mdl->parent = h;
    if (!Load_Korvane_Mdl(path, mdl)) {
        Dispose_Korvane_Mdl(mdl);
        delete h;
        last->next = nullptr;
        humanPtr = last;
        return nullptr;
    }
    h->mdl = mdl;
    BuildFreeHumanNameByModelSignature(h);
    h->ID = gBiggestID++;
    mdl->parallelepipedShape = 0;
    humanPtr = h;
    return h;
}

void BuildFreeHumanNameByModelSignature(human_being* h) {
    if (!h || !h->mdl) return;
    char base[kModelNameSize];
    KVE_CopyString(base, h->mdl->signature);
    size_t len = std::strlen(base);
    base[len > 4 ? len - 4 : 0] = '\0';  // the extension goes
    h->name[0] = '\0';
    char number[24];
    char candidate[kHumanNameSize];
    for (unsigned long n = 1;; ++n) {
        int digits = std::snprintf(number, sizeof number, "%lu", n);
        // A long base is cut so that base and number fit the 32 characters.
        size_t room = kHumanNameSize - 1 - static_cast<size_t>(digits);
        size_t keep = std::strlen(base);
        if (keep > room) keep = room;
        std::memcpy(candidate, base, keep);
        std::memcpy(candidate + keep, number, static_cast<size_t>(digits) + 1);
        if (!GetHumanByName(candidate)) break;
    }
    KVE_CopyString(h->name, candidate);
}

// Walks of the list leave the shared cursor on the last record visited.
human_being* GetHumanByName(const char* name) {
    if (!baseHuman || !name) return nullptr;
    humanPtr = baseHuman;
    for (human_being* h = baseHuman->next; h; h = h->next) {
        humanPtr = h;
        if (KVE_EqualString(h->name, name)) return h;
    }
    return nullptr;
}

int HumanNameAlreadyUsed(human_being* h) {
    if (!h || !baseHuman) return 0;
    humanPtr = baseHuman;
    for (human_being* other = baseHuman->next; other; other = other->next) {
        humanPtr = other;
        if (other != h && KVE_EqualString(other->name, h->name)) return 1;
    }
    return 0;
}

void DisposeHuman(human_being* h) {
    if (!h) return;
    ForgetHuman(h);
    Dispose_Korvane_Mdl(h->mdl);
    h->mdl = nullptr;
    RemoveHumanScripts(h);
    RemoveHumanVariables(h);
    delete h;
}

void RemoveHuman(human_being* h) {
    if (!h || !baseHuman || !baseHuman->next) return;
    for (humanPtr = baseHuman; humanPtr->next; humanPtr = humanPtr->next) {
        if (humanPtr->next != h) continue;
        human_being* before = humanPtr;
        human_being* after = h->next;
        DisposeHuman(h);
        before->next = after;
        break;
    }
    long biggest = -1;
    for (humanPtr = baseHuman->next; humanPtr; humanPtr = humanPtr->next) {
        if (biggest < 0) biggest = 0;
        if (humanPtr->ID > biggest) biggest = humanPtr->ID;
        if (!humanPtr->next) break;
    }
    gBiggestID = biggest < 0 ? 0 : biggest + 1;
    if (!humanPtr) humanPtr = baseHuman;
}

void DisposeAllHumans() {
    if (!baseHuman) return;
    human_being* h = baseHuman->next;
    baseHuman->next = nullptr;
    while (h) {
        human_being* next = h->next;
        DisposeHuman(h);
        h = next;
    }
    humanPtr = baseHuman;
    gBiggestID = 0;
    selHuman = nullptr;
    gHumanScriptTarget = nullptr;
}
