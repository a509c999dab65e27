// Import and level build at scale: a Wavefront OBJ grid of 1,000,000
// triangles (the displaced grid of the reference OBJ loaders: 1000 x 500
// quads, 501,501 vertices and texture coordinates, 10 material bands) read
// through the OBJ importer, and the level regeneration of that mesh.
// KVE_GRID_OBJ names the grid file to read (bench/compare-import.sh passes
// the reference generator's); without it the same grid is written here.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "KVE.h"
#include "clean_engine.h"
#include "models/KVE_Import.h"
#include "models/KVE_Models.h"
#include "script/KVE_Scripts.h"
#include "world/KVE_Culling.h"
#include "world/KVE_Mesh.h"

namespace {
constexpr int kW = 1000, kH = 500, kBands = 10;

double Height(int x, int z) { return 2.0 * std::sin(x * 0.05) * std::cos(z * 0.07) + 0.25 * std::sin(x * 0.31 + z * 0.17); }

// Writes the grid and its material library into a scratch folder.
std::string WriteGrid() {
    char dir[] = "/tmp/kve_import_bench_XXXXXX";
    if (!mkdtemp(dir)) return std::string();
    const std::string folder = dir;
    FILE* m = std::fopen((folder + "/grid.mtl").c_str(), "wb");
    if (m) {
        for (int s = 0; s < kBands; ++s) std::fprintf(m, "newmtl band%d\nKd 0.5 0.6 0.5\n\n", s);
        std::fclose(m);
    }
    FILE* f = std::fopen((folder + "/grid.obj").c_str(), "wb");
    if (!f) return std::string();
    std::fprintf(f, "# displaced grid %dx%d quads, %d triangles\nmtllib grid.mtl\no grid\n", kW, kH, 2 * kW * kH);
    for (int z = 0; z <= kH; ++z)
        for (int x = 0; x <= kW; ++x) std::fprintf(f, "v %.6f %.6f %.6f\n", x * 0.1, Height(x, z), z * 0.1);
    for (int z = 0; z <= kH; ++z)
        for (int x = 0; x <= kW; ++x) std::fprintf(f, "vt %.6f %.6f\n", double(x) / kW, double(z) / kH);
    const int rows = kH / kBands;
    for (int s = 0; s < kBands; ++s) {
        std::fprintf(f, "g band%d\nusemtl band%d\n", s, s);
        for (int z = s * rows; z < (s + 1) * rows; ++z)
            for (int x = 0; x < kW; ++x) {
                const int a = z * (kW + 1) + x + 1, b = a + 1, c = a + kW + 1, d = a + kW + 2;
                std::fprintf(f, "f %d/%d %d/%d %d/%d\nf %d/%d %d/%d %d/%d\n", a, a, c, c, b, b, b, b, c, c, d, d);
            }
    }
    std::fclose(f);
    return folder + "/grid.obj";
}

const std::string& GridFile() {
    static std::string path;
    if (path.empty()) {
        const char* given = std::getenv("KVE_GRID_OBJ");
        path = given && *given ? given : WriteGrid();
    }
    return path;
}

void ImportGrid() {
    std::string p = GridFile();
    ImportModelWithAutoDetect(p.data(), 1.0f);
}

double MaxRssMiB() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_maxrss) / 1024.0;
}

// The whole import as the "mesh" instruction does it: read, merge,
// regenerate; with lists_only:1 as korvane-info does it, without the
// regeneration.
void BM_ImportObjGrid(benchmark::State& state) {
    if (GridFile().empty()) {
        state.SkipWithError("cannot write the grid file");
        return;
    }
    const bool listsOnly = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        CleanEngine();
        state.ResumeTiming();
        if (listsOnly) {
            ImportListsOnly hold;
            ImportGrid();
        } else {
            ImportGrid();
        }
    }
    state.counters["triangles"] = double(CountLevelTriangles());
    state.counters["max_rss_MiB"] = MaxRssMiB();
    CleanEngine();
}
BENCHMARK(BM_ImportObjGrid)->ArgName("lists_only")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The level build of the imported grid: normals, draw arrays, box tree.
void BM_LevelBuildGrid(benchmark::State& state) {
    if (GridFile().empty()) {
        state.SkipWithError("cannot write the grid file");
        return;
    }
    CleanEngine();
    ImportGrid();
    for (auto _ : state) GenerateLevelFromMesh();
    state.counters["triangles"] = double(CountLevelTriangles());
    state.counters["boxes"] = double(numberOfBoxes);
    CleanEngine();
}
BENCHMARK(BM_LevelBuildGrid)->Unit(benchmark::kMillisecond)->Iterations(5);

// The box tree alone, for the same mesh.
void BM_BoxTreeBuildGrid(benchmark::State& state) {
    if (GridFile().empty()) {
        state.SkipWithError("cannot write the grid file");
        return;
    }
    CleanEngine();
    ImportGrid();
    for (auto _ : state) BuildBoxTree();
    state.counters["boxes"] = double(numberOfBoxes);
    CleanEngine();
}
BENCHMARK(BM_BoxTreeBuildGrid)->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace
