// The per-frame update of the objects.
#include "KVE.h"
#include "models/KVE_Models.h"
#include "world/KVE_Collision.h"
#include "world/KVE_Objects.h"
#include "world/object_prefetch.h"

void objects_idle() {
    if (!baseHuman) return;
    // What the bone update reads: the object's model pointer and fall state,
    // the model's timeline table, the timelines.
    KVE_ObjectWalkAhead ahead([](const human_being* o, int distance) {
        if (distance == 3) {
            KVE_Prefetch(&o->mdl);
            KVE_Prefetch(&o->fall);
        } else if (o->mdl) {
            if (distance == 2)
                KVE_Prefetch(&o->mdl->timelines);
            else
                KVE_Prefetch(o->mdl->timelines);
        }
    });
    // The shared cursor follows the walk; the walk itself keeps its own
    // pointer so that the fall test may walk the list too.
    for (human_being* h = baseHuman->next; h; h = h->next) {
        ahead.Ahead(h);
        humanPtr = h;
        if (h->mdl) UpdateModelBones(h->mdl, gCurrentTime);
        ObjectFallStep(h);
    }
}

void player_idle() { PlayerFallStep(); }
