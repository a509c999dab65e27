// Native models: loading, posing and preparing the drawing data (bone
// transforms of the posed positions and normals) of a model of 10 000
// vertices and 30 bones.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "KVE.h"
#include "models/KVE_Models.h"
#include "script/KVE_Scripts.h"

namespace {

constexpr int kBones = 30;
constexpr int kGrid = 100;  // 100 x 100 vertices

void Quiet(const char*) {}

// A grid of 10 000 vertices in 30 bands, one bone per band (bone k hangs from
// bone k - 1), two materials (one textured) and one looping animation that
// turns every bone.
const std::string& ModelFile() {
    static std::string path;
    if (!path.empty()) return path;
    char name[] = "/tmp/kve_models_bench_XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path = name;
    std::atexit([] { std::remove(path.c_str()); });
    FILE* f = std::fopen(path.c_str(), "w");
    std::fprintf(f, "Korvane Mdl\n0\n#Author: \n#Date: \n#Notes: \n#PNG: 0\n\n#Bones:\n%d\n", kBones);
    for (int b = 1; b <= kBones; ++b) std::fprintf(f, "bone%d\n", b);
    auto boneOfRow = [](int row) { return 1 + row * kBones / kGrid; };
    for (int b = 1; b <= kBones; ++b) {
        int row = (b - 1) * kGrid / kBones;
        std::fprintf(f, "%d,%d\n", row * kGrid, b);  // pivot: first vertex of its band; parent: previous bone
    }
    std::fprintf(f, "#Vertices:\n%d\n", kGrid * kGrid);
    for (int row = 0; row < kGrid; ++row)
        for (int col = 0; col < kGrid; ++col)
            std::fprintf(f, "%d,%d,%d,%d\n", col * 66, row * 66, (row * col) % 100, boneOfRow(row));
    std::fprintf(f, "#Edges:\n0\n#Materials:\n2\nskin\n2\nsmooth=1\ntexture=\n%d\n", (kGrid - 1) * (kGrid - 1));
    for (int row = 0; row + 1 < kGrid; ++row)
        for (int col = 0; col + 1 < kGrid; ++col) {
            int a = row * kGrid + col;
            std::fprintf(f, "%d,%d,%d,%g,%g,%g,%g,%g,%g\n", a, a + 1, a + kGrid, col / 99.0, row / 99.0,
                         (col + 1) / 99.0, row / 99.0, col / 99.0, (row + 1) / 99.0);
        }
    std::fprintf(f, "cloth\n1\nsmooth=0\n%d\n", (kGrid - 1) * (kGrid - 1));
    for (int row = 0; row + 1 < kGrid; ++row)
        for (int col = 0; col + 1 < kGrid; ++col) {
            int a = row * kGrid + col;
            std::fprintf(f, "%d,%d,%d,0,0,0,0,0,0\n", a + 1, a + kGrid + 1, a + kGrid);
        }
    std::fprintf(f, "#Animations:\n1\nwave\n%d\n", 2 * kBones);
    for (int b = 1; b <= kBones; ++b) {
        std::fprintf(f, "0,1\nmorph=%d,0,0,0,10,20,30\n", b);
        std::fprintf(f, "1,2\nmorph=%d,0,0,0,-10,-20,-30\n", b);
    }
    std::fclose(f);
    return path;
}

kvnmdl* LoadBenchModel() {
    toConsole = Quiet;
    toDialog = Quiet;
    kvnmdl* m = new kvnmdl();
    if (!Load_Korvane_Mdl(ModelFile().c_str(), m)) {
        Dispose_Korvane_Mdl(m);
        return nullptr;
    }
    return m;
}

void BM_LoadModel(benchmark::State& state) {
    const std::string& path = ModelFile();
    toConsole = Quiet;
    toDialog = Quiet;
    for (auto _ : state) {
        kvnmdl* m = new kvnmdl();
        int ok = Load_Korvane_Mdl(path.c_str(), m);
        benchmark::DoNotOptimize(ok);
        Dispose_Korvane_Mdl(m);
    }
}
BENCHMARK(BM_LoadModel)->Unit(benchmark::kMillisecond);

void BM_UpdateBones(benchmark::State& state) {
    kvnmdl* m = LoadBenchModel();
    if (!m) {
        state.SkipWithError("model did not load");
        return;
    }
    m->animations[0].looping = 1;
    gCurrentTime = 0;
    ScanAnimationForBoneTimelines(m, &m->animations[0], 0);
    unsigned long t = 0;
    for (auto _ : state) {
        t += 16;
        UpdateModelBones(m, t);
    }
    Dispose_Korvane_Mdl(m);
}
BENCHMARK(BM_UpdateBones)->Unit(benchmark::kMicrosecond);

void BM_PoseModel(benchmark::State& state) {
    kvnmdl* m = LoadBenchModel();
    if (!m) {
        state.SkipWithError("model did not load");
        return;
    }
    float a = 0;
    for (auto _ : state) {
        a += 1.0f;
        for (unsigned int b = 0; b <= m->numBones; ++b) m->bones[b].yang = std::fmod(a + b, 360.0f);
        PoseObjectModel2(m, 1, 2, 3, 10, a, 5, 100);
    }
    Dispose_Korvane_Mdl(m);
}
BENCHMARK(BM_PoseModel)->Unit(benchmark::kMicrosecond);

// Drawing-data preparation: rest data copied, bones applied to positions and
// normals, UV-fix slots filled. This is the per-frame work of drawing a model
// besides the graphics calls.
void BM_PrepareDrawData(benchmark::State& state) {
    kvnmdl* m = LoadBenchModel();
    if (!m) {
        state.SkipWithError("model did not load");
        return;
    }
    float a = 0;
    for (auto _ : state) {
        a += 1.0f;
        for (unsigned int b = 0; b <= m->numBones; ++b) m->bones[b].xang = std::fmod(a + b, 360.0f);
        PrepareModelDrawData(m);
        benchmark::DoNotOptimize(m->tva[0]);
    }
    state.counters["vertices"] = m->numVertices;
    state.counters["slots"] = m->numVertices + m->numUVFixesVertices;
    Dispose_Korvane_Mdl(m);
}
BENCHMARK(BM_PrepareDrawData)->Unit(benchmark::kMicrosecond);

}  // namespace
