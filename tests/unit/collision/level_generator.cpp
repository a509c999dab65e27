/*
 * Builds a random test level of at least n triangles from a fixed seed: a grid of terrain cells,
 * then small triangles scattered above it until the count reaches n. The vert and trig helpers
 * chain new vertices and triangles into linked lists through their next fields. Both lists are
 * appended before GenerateLevelFromMesh runs.
 */
#include <cmath>
#include <random>
#include <vector>

#include "collision_fixture.h"

namespace colltest {

float BuildRandomLevel(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // About n/4 triangle pairs per cell, at least a 2 x 2 grid; for n = 3000, sqrt(750) gives side
    // 27, so 1458 terrain triangles and 1542 scattered ones.
    const int side = std::max(2, int(std::sqrt(n / 4.0)));
    const float size = float(side);
    mesh_vert* firstVert = nullptr;
    mesh_vert* lastVert = nullptr;
    unsigned int index = 0;
    auto vert = [&](vector_type p) {
        mesh_vert* v = NewMeshVertWithIndex(p, index++);
        if (lastVert)
            lastVert->next = v;
        else
            firstVert = v;
        lastVert = v;
        return v;
    };
    level_triangle* firstTrig = nullptr;
    level_triangle* lastTrig = nullptr;
    int count = 0;
    auto trig = [&](mesh_vert* a, mesh_vert* b, mesh_vert* c) {
        level_triangle* t = NewLevelTriangle(a, b, c);
        if (lastTrig)
            lastTrig->next = t;
        else
            firstTrig = t;
        lastTrig = t;
        ++count;
    };
    // Terrain: (side + 1)^2 vertices, heights up to 0.5.
    std::vector<mesh_vert*> grid;
    for (int z = 0; z <= side; ++z)
        for (int x = 0; x <= side; ++x) grid.push_back(vert(V(float(x), 0.5f * unit(rng), float(z))));
    // Grid vertices are stored row by row, side + 1 per row.
    auto at = [&](int x, int z) { return grid[size_t(z) * (side + 1) + x]; };
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) {
            // Facing up: (x,z) (x,z+1) (x+1,z+1) and (x,z) (x+1,z+1) (x+1,z).
            trig(at(x, z), at(x, z + 1), at(x + 1, z + 1));
            trig(at(x, z), at(x + 1, z + 1), at(x + 1, z));
        }
    // Scattered small triangles above the terrain.
    while (count < n) {
        // Centres span [0, size] in x and z and 0.5 to 3.5 in y; each corner lies within half a
        // unit of its centre on every axis.
        const vector_type c = V(size * unit(rng), 0.5f + 3.0f * unit(rng), size * unit(rng));
        auto corner = [&]() {
            return V(c.x + unit(rng) - 0.5f, c.y + unit(rng) - 0.5f, c.z + unit(rng) - 0.5f);
        };
        trig(vert(corner()), vert(corner()), vert(corner()));
    }
    AppendMeshVerts(firstVert);
    AppendLevelTriangles(firstTrig);
    GenerateLevelFromMesh();
    // The terrain spans [0, size] in x and z.
    return size;
}

}  // namespace colltest
