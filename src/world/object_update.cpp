// The per-frame update of the objects and the far-to-near ordering of the
// object list for blended drawing.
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

void SortHumansForBlending() {
    if (!baseHuman || !baseHuman->next) return;
    const vector_type eye{playerPos.x, playerPos.y + 1.0f, playerPos.z};
    for (human_being* h = baseHuman->next; h; h = h->next) {
        h->number = 65535;
        vector_type c{h->xpos, h->ypos, h->zpos};
        if (h->mdl) {
            c = vector_type{(h->mdl->newBoxMin.x + h->mdl->newBoxMax.x) * 0.5f,
                            (h->mdl->newBoxMin.y + h->mdl->newBoxMax.y) * 0.5f,
                            (h->mdl->newBoxMin.z + h->mdl->newBoxMax.z) * 0.5f};
        }
        // HUD space has its eye at the origin.
        h->tempFloat = h->HUD ? vectorDistance(c, vector_type{0, 0, 0}) : vectorDistance(c, eye);
    }
    // Insertion sort, far to near: each object goes before the first placed
    // object that is strictly nearer, so equal distances keep list order.
    human_being* sorted = nullptr;
    human_being* h = baseHuman->next;
    while (h) {
        human_being* next = h->next;
        human_being** link = &sorted;
        while (*link && !((*link)->tempFloat < h->tempFloat)) link = &(*link)->next;
        h->next = *link;
        *link = h;
        h = next;
    }
    baseHuman->next = sorted;
    int number = 0;
    for (h = sorted; h; h = h->next) h->number = number++;
}
