// Scheduling: one pass of every game script per frame, and passes of object
// scripts whose event mask matches a raised event.
#include "script/KVE_Scripts.h"
#include "script/operand_fields.h"
#include "world/object_prefetch.h"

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
// Objects whose scripts are being walked now, innermost last (an event
// raised from a script walks another object's scripts inside the first
// walk). An object removed while its walk is open is flagged here, so the
// walk stops without touching it again.
constexpr int kMaxObjectWalks = 80;
struct ObjectWalk {
    human_being* hum;
    int removed;
};
ObjectWalk gWalks[kMaxObjectWalks];
int gWalkDepth = 0;

class WalkGuard {
public:
    explicit WalkGuard(human_being* hum) {
        if (gWalkDepth >= kMaxObjectWalks) return;
        slot_ = gWalkDepth++;
        gWalks[slot_] = {hum, 0};
    }
    ~WalkGuard() {
        if (slot_ >= 0) gWalkDepth = slot_;
    }
    bool entered() const { return slot_ >= 0; }
    bool removed() const { return gWalks[slot_].removed != 0; }

private:
    int slot_ = -1;
};

KVE_scripter* ScriptAt(human_being* hum, int index) {
    KVE_scripter* s = hum->scripts;
    for (int i = 0; s && i < index; ++i) s = s->next;
    return s;
}

// One pass of each of the object's scripts that matches mask. Returns 0 when
// the object itself was removed meanwhile (the caller must not touch it).
int RunObjectScripts(human_being* hum, long mask) {
    if (!hum || !hum->scripts) return 1;
    WalkGuard guard(hum);
    if (!guard.entered()) return 1;  // nested too deeply: no pass could start anyway
    // The object's list may change under a running script (a script that
    // deletes itself or another one); the walk goes by position and looks the
    // record up again after each pass instead of following a next pointer of
    // a record that may have been freed.
    int index = 0;
    for (KVE_scripter* s = hum->scripts; s; s = ScriptAt(hum, index)) {
        if (s->eventMask & mask) {
            ExecuteKVECommandScript(s);
            if (guard.removed()) return 0;
            if (levelChanged) return 1;
            if (ScriptAt(hum, index) != s) continue;  // removed: the next one slid into its place
        }
        ++index;
    }
    return 1;
}
}  // namespace

void KVE_NoteHumanScriptsRemoved(human_being* hum) {
    for (int i = 0; i < gWalkDepth; ++i) {
        if (gWalks[i].hum == hum) gWalks[i].removed = 1;
    }
}

void ExecuteHumanScriptsForMask(human_being* hum, long mask) { RunObjectScripts(hum, mask); }

namespace {
// What a pass over an object is likely to read: the object's first line
// (its links, place and angles, which its lines read and turn), its first
// script's record, the note on its box mark (read when the next object's
// pass chooses that one instead),
// and the first lines of the script from the one a pass starts with, with
// their kept reads. Objects whose scripts came from the same text run the
// same lines, which the walk holds in the cache already: they are listed
// only where the pass starts elsewhere than the last object's did.
using ScriptWalkTrace = KVE_WalkTrace<8>;

void NoteScriptWalkParts(const human_being* h, const KVE_comscrinstr** lastStart, ScriptWalkTrace::Parts& parts) {
    parts.fill(nullptr);
    const KVE_scripter* s = h->scripts;
    parts[0] = h;
    parts[1] = &h->boxMarkClear;
    if (!s) return;
    parts[2] = s;
    if (s->startWith == *lastStart) return;
    *lastStart = s->startWith;
    size_t k = 3;
    for (const KVE_comscrinstr* c = s->startWith; c && k < parts.size(); c = c->next) {
        parts[k++] = c;
        // A get me line reads none of the reads kept with it.
        const KVE_LineFields* f = c->ops.op == kOpGetMe ? nullptr : c->fields.get();
        if (f && k < parts.size()) parts[k++] = f;
    }
}
}  // namespace

void HandleHumanScriptsForMask(long mask) {
    if (!baseHuman) return;
    // What a pass reads (NoteScriptWalkParts), kept for the next frame's walk to
    // ask for ahead (one trace for the whole run).
    static ScriptWalkTrace trace;
    const KVE_comscrinstr* lastStart = nullptr;
    // The walk keeps its own place: scripts move the shared cursor when they
    // look objects up by name, and the walk must neither repeat nor skip
    // objects because of that. The cursor is set to each object in turn.
    size_t at = 0;
    for (human_being* h = baseHuman->next; h; h = h->next, ++at) {
        NoteScriptWalkParts(h, &lastStart, trace.Step(at));
        humanPtr = h;
        // An object removed by a script of another object (through an event)
        // ends the walk for this frame: its place in the list is gone.
        if (!RunObjectScripts(h, mask) || levelChanged) {
            trace.End(at + 1);
            return;
        }
    }
    trace.End(at);
}

static void ResetScheduler() { gWalkDepth = 0; }
static KVE_ResetRegistration gResetScheduler(ResetScheduler);
