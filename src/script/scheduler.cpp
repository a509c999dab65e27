// Scheduling: one pass of every game script per frame, and passes of object
// scripts whose event mask matches a raised event.
#include "script/KVE_Scripts.h"

void HandleGameScripts() {
    scriptPtr = baseScript.next;
    while (scriptPtr) {
        ExecuteKVECommandScript(scriptPtr);
        if (levelChanged) return;
        // The cursor is shared: a script that deleted itself left it on its
        // predecessor, and the walk goes on behind that.
        if (!scriptPtr || !scriptPtr->next) return;
        scriptPtr = scriptPtr->next;
    }
}

namespace {
KVE_scripter* ScriptAt(human_being* hum, int index) {
    KVE_scripter* s = hum->scripts;
    for (int i = 0; s && i < index; ++i) s = s->next;
    return s;
}
}  // namespace

void ExecuteHumanScriptsForMask(human_being* hum, long mask) {
    if (!hum || !hum->scripts) return;
    // The object's list may change under a running script (a script that
    // deletes itself or another one); the walk goes by position and looks the
    // record up again after each pass instead of following a next pointer of
    // a record that may have been freed.
    int index = 0;
    for (KVE_scripter* s = hum->scripts; s; s = ScriptAt(hum, index)) {
        if (s->eventMask & mask) {
            ExecuteKVECommandScript(s);
            if (levelChanged) return;
            if (ScriptAt(hum, index) != s) continue;  // removed: the next one slid into its place
        }
        ++index;
    }
}

void HandleHumanScriptsForMask(long mask) {
    if (!baseHuman) return;
    for (humanPtr = baseHuman->next; humanPtr; humanPtr = humanPtr->next) {
        ExecuteHumanScriptsForMask(humanPtr, mask);
        if (levelChanged) return;
    }
}
