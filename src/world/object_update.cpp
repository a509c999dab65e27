// The per-frame update of the objects.
#include "KVE.h"
#include "models/KVE_Models.h"
#include "world/KVE_Collision.h"
#include "world/KVE_Objects.h"

void objects_idle() {
    if (!baseHuman) return;
    // The shared cursor follows the walk; the walk itself keeps its own
    // pointer so that the fall test may walk the list too.
    for (human_being* h = baseHuman->next; h; h = h->next) {
        humanPtr = h;
        if (h->mdl) UpdateModelBones(h->mdl, gCurrentTime);
        ObjectFallStep(h);
    }
}

void player_idle() { PlayerFallStep(); }
