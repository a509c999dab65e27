// Collision query speed on generated levels of 1 000, 10 000 and 100 000
// triangles: swept-ellipsoid moves (collideAndSlide, movement and gravity
// pass) and "poke" segment queries (StandardCollision), both short and at
// random places. A plain walk over every triangle is measured beside them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "world/KVE_Collision.h"
#include "world/KVE_Mesh.h"
#include "world/KVE_Objects.h"

namespace {

vector_type V(float x, float y, float z) { return vector_type{x, y, z}; }

// A bumpy terrain of 1 x 1 cells over half of the triangles and small
// triangles scattered above it for the rest; returns the side length.
float BuildLevel(int n, unsigned seed) {
    // Each call builds a new level from a reset engine, so every benchmark size starts with only
    // its own triangles.
    KVE_ResetAllState();
    InitObjectList();
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // The terrain gets side x side cells of two triangles, which is at most n / 2. For example, n
    // = 1000 gives side 15 and 450 terrain triangles, leaving 550 to scatter. n = 100000 gives
    // side 158 and 49928. The minimum side is 2.
    const int side = std::max(2, int(std::sqrt(n / 4.0)));
    mesh_vert* firstVert = nullptr;
    mesh_vert* lastVert = nullptr;
    unsigned int index = 0;
    auto vert = [&](vector_type p) {
        mesh_vert* v = NewMeshVertWithIndex(p, index++);
        (lastVert ? lastVert->next : firstVert) = v;
        lastVert = v;
        return v;
    };
    level_triangle* firstTrig = nullptr;
    level_triangle* lastTrig = nullptr;
    int count = 0;
    auto trig = [&](mesh_vert* a, mesh_vert* b, mesh_vert* c) {
        level_triangle* t = NewLevelTriangle(a, b, c);
        (lastTrig ? lastTrig->next : firstTrig) = t;
        lastTrig = t;
        ++count;
    };
    std::vector<mesh_vert*> grid;
    for (int z = 0; z <= side; ++z)
        for (int x = 0; x <= side; ++x) grid.push_back(vert(V(float(x), 0.5f * unit(rng), float(z))));
    auto at = [&](int x, int z) { return grid[size_t(z) * (side + 1) + x]; };
    // The count guard is checked once per row, but the terrain never reaches n because side is
    // taken from n / 4.
    for (int z = 0; z < side && count < n; ++z)
        for (int x = 0; x < side; ++x) {
            // Each cell is split along its diagonal from (x, z) to (x + 1, z + 1) into two
            // triangles.
            trig(at(x, z), at(x, z + 1), at(x + 1, z + 1));
            trig(at(x, z), at(x + 1, z + 1), at(x + 1, z));
        }
    const float size = float(side);
    // Scattered triangles have centres at heights 0.5 to 3.5, and each corner lies within half a
    // unit of its centre on every axis.
    while (count < n) {
        const vector_type c = V(size * unit(rng), 0.5f + 3.0f * unit(rng), size * unit(rng));
        auto corner = [&]() { return V(c.x + unit(rng) - 0.5f, c.y + unit(rng) - 0.5f, c.z + unit(rng) - 0.5f); };
        trig(vert(corner()), vert(corner()), vert(corner()));
    }
    // Both lists are handed over before the level is generated from them.
    AppendMeshVerts(firstVert);
    AppendLevelTriangles(firstTrig);
    GenerateLevelFromMesh();
    // Mode 4 is the value the level-query benchmark labels as the game running.
    editMode = 4;
    return size;
}

struct Query {
    vector_type start, move;
};

// A fixed seed gives the same 1024 queries for every run and size. Starts lie over the level at
// heights 0.6 to 3.6. Moves span plus or minus reach in x and z and plus or minus reach / 2 in y.
std::vector<Query> MakeQueries(float size, float reach, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Query> queries(1024);
    for (Query& q : queries) {
        q.start = V(size * unit(rng), 0.6f + 3.0f * unit(rng), size * unit(rng));
        q.move = V(reach * (2 * unit(rng) - 1), reach * (unit(rng) - 0.5f), reach * (2 * unit(rng) - 1));
    }
    return queries;
}

void BM_CollideAndSlide(benchmark::State& state) {
    const float size = BuildLevel(int(state.range(0)), 1);
    const std::vector<Query> queries = MakeQueries(size, 0.3f, 2);
    size_t i = 0;
    for (auto _ : state) {
        // The mask cycles through all 1024 queries, since 1024 is a power of two.
        const Query& q = queries[i++ & 1023];
        // The position is set again on every iteration, so one sweep's result never becomes the
        // next sweep's start.
        playerPos = q.start;
        CollisionPacket packet{};
        packet.specialMove = 1;
        // The move is followed by a fixed downward pull of 0.2.
        collideAndSlide(nullptr, q.move, V(0, -0.2f, 0), &packet);
        benchmark::DoNotOptimize(playerPos);
    }
    // kIsRate divides the iteration count by elapsed time, giving sweeps per second.
    state.counters["sweeps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    KVE_ResetAllState();
}

void BM_StandardCollision(benchmark::State& state) {
    const float size = BuildLevel(int(state.range(0)), 1);
    const std::vector<Query> queries = MakeQueries(size, 3.0f, 3);
    size_t i = 0;
    for (auto _ : state) {
        const Query& q = queries[i++ & 1023];
        const vector_type end = V(q.start.x + q.move.x, q.start.y + q.move.y, q.start.z + q.move.z);
        benchmark::DoNotOptimize(StandardCollision(q.start, end));
    }
    state.counters["segments"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    KVE_ResetAllState();
}

// For comparison: one sweep pass that tests every level triangle.
void BM_SweepEveryTriangle(benchmark::State& state) {
    const float size = BuildLevel(int(state.range(0)), 1);
    const std::vector<Query> queries = MakeQueries(size, 0.3f, 2);
    size_t i = 0;
    const vector_type radii = gPlayerDimensions;
    for (auto _ : state) {
        const Query& q = queries[i++ & 1023];
        CollisionPacket p{};
        p.eRadius = radii;
        // Positions and moves are divided by the radii, per axis, into ellipsoid space. For
        // example, an x radius of 0.5 turns a 0.3 move into 0.6.
        p.basePoint = V(q.start.x / radii.x, q.start.y / radii.y, q.start.z / radii.z);
        p.velocity = V(q.move.x / radii.x, q.move.y / radii.y, q.move.z / radii.z);
        p.normalizedVelocity = p.velocity;
        Normalize(&p.normalizedVelocity);
        // The walk visits every triangle in the level list and uses no tree to narrow the search.
        for (level_triangle* t = baseLT.next; t; t = t->next) checkTriangle(&p, t);
        benchmark::DoNotOptimize(p.nearestDistance);
    }
    state.counters["passes"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    KVE_ResetAllState();
}

}  // namespace

// Each Arg value is the triangle count, read back as state.range(0).
BENCHMARK(BM_CollideAndSlide)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_StandardCollision)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_SweepEveryTriangle)->Arg(1000)->Arg(10000)->Arg(100000);
