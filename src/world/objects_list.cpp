// The object list: creation from a model file, naming by model signature,
// identity numbers, look-up by name and removal.
#include <cstring>

#include "KVE.h"
#include "models/KVE_Models.h"
#include "models/parsed_model_cache.h"
#include "script/KVE_Scripts.h"
#include "world/KVE_Objects.h"
#include "world/object_name_index.h"
#include "world/object_model_box.h"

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
    ObjectIndexReset();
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
    human_being* last = ObjectIndexLast();
    human_being* h = new human_being();
    last->next = h;
    ZeroHuman(h);
    h->extra->tempf[0] = 100.0f;
    h->next = nullptr;
    h->listPrev = last;
    ObjectIndexAppended(h);

    kvnmdl* mdl = new kvnmdl();
    mdl->next = nullptr;
    mdl->parent = h;
    if (!LoadObjectModel(path, mdl)) {
        Dispose_Korvane_Mdl(mdl);
        ObjectIndexRemoving(h, last, nullptr);
        delete h;
        last->next = nullptr;
        humanPtr = last;
        return nullptr;
    }
    h->mdl = mdl;
    NoteObjectBoxCentre(h);
    BuildFreeHumanNameByModelSignature(h);
    h->ID = gBiggestID++;
    ObjectIndexNumbered(h);
    mdl->parallelepipedShape = 0;
    humanPtr = h;
    return h;
}

namespace {

// "<base><n>", the base cut so that both fit the 32 characters of a name.
void NumberedName(char (&out)[kHumanNameSize], const char* base, unsigned long n) {
    char number[24];
    const int digits = std::snprintf(number, sizeof number, "%lu", n);
    const size_t room = kHumanNameSize - 1 - static_cast<size_t>(digits);
    size_t keep = std::strlen(base);
    if (keep > room) keep = room;
    std::memcpy(out, base, keep);
    std::memcpy(out + keep, number, static_cast<size_t>(digits) + 1);
}

}  // namespace

void BuildFreeHumanNameByModelSignature(human_being* h) {
    if (!h || !h->mdl) return;
    char base[kModelNameSize];
    KVE_CopyString(base, h->mdl->signature);
    size_t len = std::strlen(base);
    base[len > 4 ? len - 4 : 0] = '\0';  // the extension goes
    h->name[0] = '\0';
    ObjectIndexRenamed(h);
    // The lowest free number is the answer; the index knows the numbers
    // below its hint are taken, which the name just below confirms.
    char candidate[kHumanNameSize];
    unsigned long n = ObjectIndexFirstFreeNumber(base);
    if (n > 1) {
        NumberedName(candidate, base, n - 1);
        if (!GetHumanByName(candidate)) n = 1;
    }
    for (;; ++n) {
        NumberedName(candidate, base, n);
        if (!GetHumanByName(candidate)) break;
    }
    KVE_CopyString(h->name, candidate);
    ObjectIndexRenamed(h);
    ObjectIndexNumberTaken(base, n);
}

// Look-ups leave the shared cursor where a walk of the list would: on the
// object found, else on the last record.
human_being* GetHumanByName(const char* name) {
    if (!baseHuman || !name) return nullptr;
    return ObjectIndexFind(name);
}

int HumanNameAlreadyUsed(human_being* h) {
    if (!h || !baseHuman) return 0;
    return ObjectIndexFind(h->name, h) ? 1 : 0;
}

void HumanRenamed(human_being* h) {
    if (h) ObjectIndexRenamed(h);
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

namespace {

// The record before h in the list, null when h is not listed. The hint the
// list operations keep is used when it holds; otherwise the list is walked.
human_being* ListPredecessor(human_being* h) {
    human_being* hint = ObjectIndexHolds(h) ? h->listPrev : nullptr;
    if (hint && (hint == baseHuman || ObjectIndexHolds(hint)) && hint->next == h) return hint;
    for (human_being* p = baseHuman; p->next; p = p->next)
        if (p->next == h) return p;
    return nullptr;
}

}  // namespace

void RemoveHuman(human_being* h) {
    if (!h || !baseHuman || !baseHuman->next) return;
    if (human_being* before = ListPredecessor(h)) {
        human_being* after = h->next;
        ObjectIndexRemoving(h, before, after);
        DisposeHuman(h);
        before->next = after;
        if (after) after->listPrev = before;
    }
    // The next number is one above the largest living one (0 at least).
    long biggest = 0;
    if (ObjectIndexLargestID(&biggest)) {
        gBiggestID = (biggest < 0 ? 0 : biggest) + 1;
    } else {
        gBiggestID = 0;
    }
    // The cursor ends where a walk of the list would leave it: on the last
    // record.
    humanPtr = ObjectIndexLast();
}

void DisposeAllHumans() {
    if (!baseHuman) return;
    human_being* h = baseHuman->next;
    baseHuman->next = nullptr;
    ObjectIndexReset();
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
