// Register banks and named variables: the game-wide and per-object lists,
// their lookup and typed access, and the engine settings installed as
// variables at start.
#include <cstdlib>
#include <cstring>

#include "script/KVE_Scripts.h"

variable_list gScriptVars = {};
variable_list gScriptVars2 = {};
vaPtr gGameVariables = {};
vaPtr* gVarPtr = nullptr;

int doMouseView = 0;
int doFog = 0;
float gFogStart = 0.0f;
float gFogEnd = 200.0f;
float gGameSpeedFactor = 1.0f;
float fps = 0.0f;
unsigned long gTrigsDrawn = 0;
int gDoInnerCollision = 0;
int gDoCollisionSliding = 1;

namespace {
vaPtr* NewEntry(const char* signature, void* address, int malloced) {
    vaPtr* v = new vaPtr();
    KVE_CopyString(v->signature, signature ? signature : "");
    v->malloced = malloced ? 1 : 0;
    // Script-defined storage: 32 bytes that hold an int, a float or a text
    // of up to 32 characters, and one more byte so that such a text is
    // always terminated.
    v->var = v->malloced ? std::calloc(1, kVarTextMax + 1) : address;
    v->next = nullptr;
    return v;
}

void FreeEntries(vaPtr* v) {
    while (v) {
        vaPtr* next = v->next;
        if (v->malloced) std::free(v->var);
        delete v;
        v = next;
    }
}
}  // namespace

vaPtr* GetHumanVarEntry(human_being* hum, const char* signature) {
    if (!hum || !signature) return nullptr;
    for (vaPtr* v = hum->myVars; v; v = v->next) {
        if (KVE_EqualString(v->signature, signature)) return v;
    }
    return nullptr;
}

vaPtr* GetVarEntry(const char* signature) {
    if (!signature) return nullptr;
    if (selHuman) {
        if (vaPtr* v = GetHumanVarEntry(selHuman, signature)) return v;
    }
    for (vaPtr* v = gGameVariables.next; v; v = v->next) {
        if (KVE_EqualString(v->signature, signature)) return v;
    }
    return nullptr;
}

// The storage is read and written as the type the access names; no type is
// recorded, so an int read as a float yields its bit pattern.
int GetInt(const char* signature) {
    vaPtr* v = GetVarEntry(signature);
    if (!v || !v->var) return 0;
    int value;
    std::memcpy(&value, v->var, sizeof value);
    return value;
}

float GetFloat(const char* signature) {
    vaPtr* v = GetVarEntry(signature);
    if (!v || !v->var) return 0.0f;
    float value;
    std::memcpy(&value, v->var, sizeof value);
    return value;
}

int GetBoolean(const char* signature) { return GetInt(signature); }

// Bytes of storage behind an entry: 33 for script-defined variables, the
// size of the engine global otherwise.
static size_t StorageSize(const vaPtr* v) {
    if (v->malloced) return kVarTextMax + 1;
    if (v->var == &gTrigsDrawn) return sizeof gTrigsDrawn;
    return sizeof(int);  // every other engine variable is an int or a float
}

char* GetString_KVE(const char* signature) {
    // The text is handed out through a copy that is always terminated, so an
    // engine number read as text never runs past its storage.
    static char text[kVarTextMax + 1];
    text[0] = '\0';
    vaPtr* v = GetVarEntry(signature);
    if (!v || !v->var) return text;
    const char* src = static_cast<const char*>(v->var);
    size_t size = StorageSize(v);
    size_t n = 0;
    while (n < size && n < kVarTextMax && src[n]) {
        text[n] = src[n];
        ++n;
    }
    text[n] = '\0';
    return text;
}

void SetInt(const char* signature, int value) {
    vaPtr* v = GetVarEntry(signature);
    if (v && v->var) std::memcpy(v->var, &value, sizeof value);
}

void SetFloat(const char* signature, float value) {
    vaPtr* v = GetVarEntry(signature);
    if (v && v->var) std::memcpy(v->var, &value, sizeof value);
}

void SetBoolean(const char* signature, int value) { SetInt(signature, value); }

void SetString_KVE(const char* signature, const char* str) {
    vaPtr* v = GetVarEntry(signature);
    if (!v || !v->var || !str) return;
    // The text is cut to the storage: 32 characters for a script-defined
    // variable, the width of the number for an engine variable.
    KVE_CopyString(static_cast<char*>(v->var), str, StorageSize(v));
}

void InstallKVEVariablePointer(const char* signature, void* address, int malloced) {
    vaPtr* last = &gGameVariables;
    while (last->next) last = last->next;
    last->next = NewEntry(signature, address, malloced);
    gVarPtr = last->next;
}

void InstallHumanVariablePointer(human_being* hum, const char* signature, void* address, int malloced) {
    if (!hum) return;
    char name[kVarNameSize];
    KVE_CopyString(name, signature ? signature : "");
    if (GetHumanVarEntry(hum, name)) return;
    vaPtr* v = NewEntry(name, address, malloced);
    if (!hum->myVars) {
        hum->myVars = v;
        return;
    }
    vaPtr* last = hum->myVars;
    while (last->next) last = last->next;
    last->next = v;
}

void RemoveHumanVariables(human_being* hum) {
    if (!hum) return;
    FreeEntries(hum->myVars);
    hum->myVars = nullptr;
}

void EmptyGameVariables() {
    FreeEntries(gGameVariables.next);
    gGameVariables.next = nullptr;
    gVarPtr = nullptr;
}

void InstallEngineVariables() {
    EmptyGameVariables();
    InstallKVEVariablePointer("doMouseView", &doMouseView, 0);
    InstallKVEVariablePointer("doFog", &doFog, 0);
    InstallKVEVariablePointer("gFogStart", &gFogStart, 0);
    InstallKVEVariablePointer("gFogEnd", &gFogEnd, 0);
    InstallKVEVariablePointer("gameSpeed", &gGameSpeedFactor, 0);
    InstallKVEVariablePointer("fps", &fps, 0);
    InstallKVEVariablePointer("poly", &gTrigsDrawn, 0);
    InstallKVEVariablePointer("gInnerColl", &gDoInnerCollision, 0);
    InstallKVEVariablePointer("gCollSlide", &gDoCollisionSliding, 0);
}

static void ResetVariables() {
    EmptyGameVariables();
    std::memset(&gScriptVars, 0, sizeof gScriptVars);
    std::memset(&gScriptVars2, 0, sizeof gScriptVars2);
    doMouseView = 0;
    doFog = 0;
    gFogStart = 0.0f;
    gFogEnd = 200.0f;
    gGameSpeedFactor = 1.0f;
    fps = 0.0f;
    gTrigsDrawn = 0;
    gDoInnerCollision = 0;
    gDoCollisionSliding = 1;
}
static KVE_ResetRegistration gResetVariables(ResetVariables);
