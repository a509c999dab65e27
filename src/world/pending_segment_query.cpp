// Placeholder until the segment query of the collision code is part of the
// engine: nothing is hit, so particle systems get the lowest ground.
#include "KVE.h"

__attribute__((weak)) int StandardCollision(vector_type from, vector_type to) {
    (void)from;
    (void)to;
    return 0;
}
