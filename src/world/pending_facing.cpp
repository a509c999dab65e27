// Placeholder for the collide-and-slide code until it lands: a triangle
// faces a direction when their dot product is at most 0.
#include "world/KVE_Mesh.h"

__attribute__((weak)) int isFrontFacingTo(vector_type normal, vector_type dir) {
    return DotProduct(normal, dir) <= 0.0f ? 1 : 0;
}
