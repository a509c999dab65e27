// Collision queries on the generated comparison levels (L1k, L10k, L100k,
// L1M): the triangle soups, moves and segments written by the reference
// collision benchmark's level generator. Each level is put into the level
// mesh the way an importer does it (shared vertices, three edges per
// triangle, one merge, then the level build), and the same moves run through
// collideAndSlide and the same segments through StandardCollision.
//
// The folder holding <level>.tri, .moves, .segdown and .segrand is named by
// the environment variable KVE_COLLISION_LEVELS; without it the benchmarks
// report an error and do nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

#include "models/import_merge.h"
#include "world/KVE_Collision.h"
#include "world/KVE_Mesh.h"
#include "world/KVE_Objects.h"
#include "world/query_bvh.h"

namespace {

const char* const kLevelNames[] = {"L1k", "L10k", "L100k", "L1M"};

struct FileTri {
    float a[3], b[3], c[3];
};
struct FileMove {
    float pos[3];
    float vel[3];
};
struct FileSegment {
    float start[3];
    float end[3];
};

// Files: 16-byte header (four-letter magic, version 1, record count, record
// size; little-endian), then the records.
template <typename T>
bool ReadRecords(const std::string& path, const char* magic, std::vector<T>* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char m[4];
    uint32_t version = 0, count = 0, size = 0;
    bool ok = std::fread(m, 1, 4, f) == 4 && std::memcmp(m, magic, 4) == 0 &&
              std::fread(&version, 4, 1, f) == 1 && std::fread(&count, 4, 1, f) == 1 &&
              std::fread(&size, 4, 1, f) == 1 && version == 1 && size == sizeof(T);
    if (ok) {
        out->resize(count);
        ok = count == 0 || std::fread(out->data(), sizeof(T), count, f) == count;
    }
    std::fclose(f);
    return ok;
}

struct LoadedLevel {
    std::string name;
    std::vector<FileTri> tris;
    std::vector<FileMove> moves;
    std::vector<FileSegment> segDown, segRand;
    double buildSeconds = 0;
    // The same in processor time of this thread (what a busy machine's
    // other work does not stretch).
    double buildCpuSeconds = 0;
    // The first box search and the first sphere-test search after the build
    // (their structures are made on first use).
    double boxBuildSeconds = 0, pointsBuildSeconds = 0;
    LevelQueryMemory queryMemory;
    // Cursors persist across repetitions so that slow runs still cover many queries.
    size_t moveCursor = 0, downCursor = 0, randCursor = 0;
};

struct PosKey {
    float x, y, z;
    bool operator==(const PosKey& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};
struct PosHash {
    size_t operator()(const PosKey& k) const {
        uint32_t b[3];
        std::memcpy(b, &k, sizeof b);
        uint64_t h = 1469598103934665603ull;
        for (uint32_t w : b) h = (h ^ w) * 1099511628211ull;
        return size_t(h);
    }
};

// Puts the triangle soup into the level mesh as an importer does: equal
// positions share one vertex, every triangle brings its three edges.
void PutIntoLevelMesh(const std::vector<FileTri>& tris) {
    ImportBatch batch;
    std::unordered_map<PosKey, long, PosHash> index;
    index.reserve(tris.size());
    auto vertex = [&](const float* p) {
        const PosKey k{p[0], p[1], p[2]};
        auto it = index.find(k);
        if (it != index.end()) return it->second;
        const long n = long(batch.VertexCount());
        batch.AddVertex(vector_type{p[0], p[1], p[2]});
        index.emplace(k, n);
        return n;
    };
    for (const FileTri& t : tris) {
        const long a = vertex(t.a), b = vertex(t.b), c = vertex(t.c);
        batch.AddTriangle(a, b, c);
    }
    batch.MergeIntoLevel(true);
}

LoadedLevel* gLevel = nullptr;

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The level of the given name, loaded into the level mesh and built; the
// previous one is torn down first. Null (with the error set) on trouble.
LoadedLevel* UseLevel(benchmark::State& state, const char* name) {
    if (gLevel && gLevel->name == name) return gLevel;
    delete gLevel;
    gLevel = nullptr;
    KVE_ResetAllState();
    const char* dir = std::getenv("KVE_COLLISION_LEVELS");
    if (!dir) {
        state.SkipWithError("KVE_COLLISION_LEVELS is not set");
        return nullptr;
    }
    auto* L = new LoadedLevel;
    L->name = name;
    const std::string base = std::string(dir) + "/" + name;
    if (!ReadRecords(base + ".tri", "ACTR", &L->tris) || !ReadRecords(base + ".moves", "ACMV", &L->moves) ||
        !ReadRecords(base + ".segdown", "ACSG", &L->segDown) ||
        !ReadRecords(base + ".segrand", "ACSG", &L->segRand) || L->moves.empty() || L->segDown.empty() ||
        L->segRand.empty()) {
        delete L;
        state.SkipWithError("cannot read the level files");
        return nullptr;
    }
    InitObjectList();
    PutIntoLevelMesh(L->tris);
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = ThreadSeconds();
    GenerateLevelFromMesh();
    editMode = 4;  // the game runs
    // One query so that whatever the first query prepares is part of the build.
    StandardCollision(vector_type{0, 0, 0}, vector_type{0, -1, 0});
    const auto seconds = [](std::chrono::steady_clock::time_point from) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    };
    L->buildSeconds = seconds(t0);
    L->buildCpuSeconds = ThreadSeconds() - cpu0;
    // The sweeps' box search and the sphere test's search too, for the
    // memory figures, and so that no timed query makes them.
    const auto t1 = std::chrono::steady_clock::now();
    std::vector<level_triangle*> trigs;
    QueryTrianglesInBox(vector_type{0, 0, 0}, vector_type{1, 1, 1}, &trigs);
    L->boxBuildSeconds = seconds(t1);
    const auto t2 = std::chrono::steady_clock::now();
    std::vector<mesh_edge*> edges;
    std::vector<mesh_vert*> verts;
    QueryMeshPointsNear(vector_type{0, 0, 0}, 1.0f, &edges, &verts);
    L->pointsBuildSeconds = seconds(t2);
    L->queryMemory = LevelQueriesMemory();
    gLevel = L;
    return L;
}

void BM_LevelSweep(benchmark::State& state, const char* name) {
    LoadedLevel* L = UseLevel(state, name);
    if (!L) return;
    const vector_type gravity{0.0f, -0.2f, 0.0f};
    for (auto _ : state) {
        const FileMove& m = L->moves[L->moveCursor];
        // The player's position is at its feet; the move's position is the centre.
        playerPos = vector_type{m.pos[0], m.pos[1] - gPlayerDimensions.y, m.pos[2]};
        CollisionPacket packet{};
        packet.specialMove = 1;
        collideAndSlide(nullptr, vector_type{m.vel[0], m.vel[1], m.vel[2]}, gravity, &packet);
        benchmark::DoNotOptimize(playerPos);
        if (++L->moveCursor == L->moves.size()) L->moveCursor = 0;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["build_s"] = L->buildSeconds;
    state.counters["build_cpu_s"] = L->buildCpuSeconds;
    state.counters["box_build_s"] = L->boxBuildSeconds;
    state.counters["pts_build_s"] = L->pointsBuildSeconds;
    // Memory of the query structures: triangle boxes, segments, edges and vertices.
    state.counters["tri_MiB"] = double(L->queryMemory.triangles) / (1 << 20);
    state.counters["seg_MiB"] = double(L->queryMemory.segments) / (1 << 20);
    state.counters["pts_MiB"] = double(L->queryMemory.points) / (1 << 20);
}

void BM_LevelSegment(benchmark::State& state, const char* name, bool down) {
    LoadedLevel* L = UseLevel(state, name);
    if (!L) return;
    const std::vector<FileSegment>& segs = down ? L->segDown : L->segRand;
    size_t& cursor = down ? L->downCursor : L->randCursor;
    for (auto _ : state) {
        const FileSegment& s = segs[cursor];
        benchmark::DoNotOptimize(StandardCollision(vector_type{s.start[0], s.start[1], s.start[2]},
                                                   vector_type{s.end[0], s.end[1], s.end[2]}));
        if (++cursor == segs.size()) cursor = 0;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

int RegisterAll() {
    for (const char* name : kLevelNames) {
        const std::string n = name;
        benchmark::RegisterBenchmark(("kve_sweep/" + n).c_str(), BM_LevelSweep, name)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("kve_seg_down/" + n).c_str(), BM_LevelSegment, name, true)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("kve_seg_rand/" + n).c_str(), BM_LevelSegment, name, false)
            ->Unit(benchmark::kMicrosecond);
    }
    return 0;
}
const int gRegistered = RegisterAll();

}  // namespace
