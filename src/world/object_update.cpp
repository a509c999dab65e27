// The per-frame update of the objects.
#include "KVE.h"
#include "models/KVE_Models.h"
#include "world/KVE_Collision.h"
#include "world/KVE_Objects.h"
#include "world/object_prefetch.h"

void objects_idle() {
    if (!baseHuman) return;
    // What the bone update reads: the object's first line (link, model
    // pointer and fall state), the model's timeline table, the timelines and
    // bones; kept for the next frame's walk to ask for ahead (one trace for
    // the whole run). Before any timeline was started the bone update would
    // change no model, and the walk reads the objects' first lines only.
    static KVE_WalkTrace<4> trace;
    const bool bones = AnyBoneTimelineStarted();
    // The shared cursor follows the walk; the walk itself keeps its own
    // pointer so that the fall test may walk the list too.
    size_t at = 0;
    for (human_being* h = baseHuman->next; h; h = h->next, ++at) {
        kvnmdl* m = bones ? h->mdl : nullptr;
        auto& parts = trace.Step(at);
        parts[0] = h;
        parts[1] = m ? &m->timelines : nullptr;
        parts[2] = m ? m->timelines : nullptr;
        parts[3] = m ? m->bones : nullptr;
        humanPtr = h;
        if (m) UpdateModelBones(m, gCurrentTime);
        ObjectFallStep(h);
    }
    trace.End(at);
}

void player_idle() { PlayerFallStep(); }
