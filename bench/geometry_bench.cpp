// Level geometry: loading a generated Roverude level of 100 000 triangles
// (time and peak memory), building the box tree for it, one frustum walk and
// one swept-box query.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "KVE.h"
#include "clean_engine.h"
#include "models/KVE_Models.h"
#include "script/KVE_Scripts.h"
#include "world/KVE_Culling.h"
#include "world/KVE_Mesh.h"

namespace {
constexpr int kGrid = 224;  // 224 x 224 cells of two triangles: 100 352 triangles

// A rolling terrain of kGrid x kGrid quads, 1 world unit per cell, in one
// material section.
const std::string& LevelFile() {
    static std::string path;
    if (!path.empty()) return path;
    char name[] = "/tmp/kve_geometry_bench_XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path = name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return path;
    std::fprintf(f, "Mesh\t1\t1\rVERTICES\r");
    const int n = kGrid + 1;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
            std::fprintf(f, "%d\t%d\t%d\t%d\r", z * n + x, x * 660, ((x * 7 + z * 13) % 11) * 66, z * 660);
    std::fprintf(f, "EDGES\r");
    std::fprintf(f, "MATERIAL\t0\t0\t0\t1\t0\t0\t0\t0\t0\t0\t1\t1\t1\t0\r");
    for (int z = 0; z < kGrid; ++z)
        for (int x = 0; x < kGrid; ++x) {
            int a = z * n + x, b = a + 1, c = a + n, d = c + 1;
            std::fprintf(f, "%d\t%d\t%d\r%d\t%d\t%d\r", a, b, c, b, d, c);
        }
    std::fprintf(f, "END\r");
    std::fclose(f);
    return path;
}

void LoadLevel() {
    std::string p = LevelFile();
    LoadTrianglesFromRoverudeModel(p.data(), 1.0f, 0);
}

void BM_LoadRoverudeLevel(benchmark::State& state) {
    LevelFile();
    size_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CleanEngine();
        malloc_trim(0);
        struct mallinfo2 before = mallinfo2();
        state.ResumeTiming();
        LoadLevel();
        state.PauseTiming();
        struct mallinfo2 after = mallinfo2();
        if (after.uordblks > before.uordblks && after.uordblks - before.uordblks > peak)
            peak = after.uordblks - before.uordblks;
        state.ResumeTiming();
    }
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    state.counters["triangles"] = double(CountLevelTriangles());
    state.counters["heap_after_MB"] = double(peak) / (1024.0 * 1024.0);
    state.counters["max_rss_MB"] = double(ru.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_LoadRoverudeLevel)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BuildTree(benchmark::State& state) {
    CleanEngine();
    LoadLevel();
    for (auto _ : state) BuildBoxTree();
    state.counters["boxes"] = double(numberOfBoxes);
}
BENCHMARK(BM_BuildTree)->Unit(benchmark::kMillisecond);

// A camera over the terrain's middle looking along +x, 60 degrees wide, 50 deep.
void SetViewPlanes() {
    const float n = 0.5f, f = 50.0f, t = n * 0.577f;
    float proj[16] = {};
    proj[0] = n / t;
    proj[5] = n / t;
    proj[10] = -(f + n) / (f - n);
    proj[11] = -1;
    proj[14] = -2 * f * n / (f - n);
    // Look along +x from (112, 5, 112): rotate -90 degrees about y, then translate.
    float mv[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1};
    const float ex = 112, ey = 5, ez = 112;
    mv[12] = -(mv[0] * ex + mv[4] * ey + mv[8] * ez);
    mv[13] = -(mv[1] * ex + mv[5] * ey + mv[9] * ez);
    mv[14] = -(mv[2] * ex + mv[6] * ey + mv[10] * ez);
    RecalculatePlanesFromMatrices(mv, proj);
}

void BM_FrustumWalk(benchmark::State& state) {
    CleanEngine();
    LoadLevel();
    SetViewPlanes();
    for (auto _ : state) {
        MarkAllTriangles(baseLT.next, 0);
        HandleMeshCulling();
    }
    state.counters["drawn"] = double(gTrigsDrawn);
}
BENCHMARK(BM_FrustumWalk)->Unit(benchmark::kMicrosecond);

// Only the walk and the marking, without clearing every triangle first.
void BM_FrustumWalkOnly(benchmark::State& state) {
    CleanEngine();
    LoadLevel();
    SetViewPlanes();
    for (auto _ : state) HandleMeshCulling();
    state.counters["drawn"] = double(gTrigsDrawn);
}
BENCHMARK(BM_FrustumWalkOnly)->Unit(benchmark::kMicrosecond);

// The box a character of 0.5 x 1.8 x 0.5 sweeps in one step of 0.3 units.
void BM_SweptBoxQuery(benchmark::State& state) {
    CleanEngine();
    LoadLevel();
    std::vector<level_triangle*> found;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(2, 220);
    size_t total = 0, queries = 0;
    for (auto _ : state) {
        const float x = pos(rng), z = pos(rng);
        CollectTrianglesInBox({x - 0.25f, 0.0f, z - 0.25f}, {x + 0.55f, 2.8f, z + 0.25f}, &found);
        total += found.size();
        ++queries;
    }
    state.counters["candidates"] = queries ? double(total) / double(queries) : 0.0;
}
BENCHMARK(BM_SweptBoxQuery)->Unit(benchmark::kMicrosecond);
}  // namespace
