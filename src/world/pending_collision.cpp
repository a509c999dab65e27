// Placeholder until moving through the world's collision is part of the
// engine: the move is applied without collision.
#include "KVE.h"

__attribute__((weak)) void SpaceGoThroughCollision(human_being* thePerson, vector_type move) {
    if (!thePerson) {
        playerPos.x += move.x;
        playerPos.y += move.y;
        playerPos.z += move.z;
        return;
    }
    thePerson->xpos += move.x;
    thePerson->ypos += move.y;
    thePerson->zpos += move.z;
}
