// How the world scales: start-up and engine CPU per frame for a game of N
// scripted objects (the demo's block with its turning script, made with
// "make" and "script" as a load script does), and engine CPU per frame for
// still levels of 10k to 1M triangles seen through the same camera.
//
//   SDL_VIDEODRIVER=offscreen kve_bench --benchmark_filter=World
//
// BM_WorldStartUp/N: one iteration makes the N objects (seconds per run).
// BM_WorldUpdate/N: one update (GameLoop) per iteration, drawing excluded.
// BM_WorldFrame/N: one update and one drawn frame per iteration. The rows
// go away from the camera, which sees more of them the more there are (70
// blocks of 1,000, about 6,300 of 10,000); BM_WorldUpdateSquare/N and
// BM_WorldFrameSquare/N lay the blocks out in a square in front of the
// camera instead, which sees about the same share of them at every N.
// BM_LevelUpdate/T: one update of a still level of about T triangles,
// drawing excluded. BM_LevelFrame/T: one update and one drawn frame of it,
// looked at from above: the camera sees the same 30 x 30 corner whatever the
// level's size.
// The CPU column is the processor time of the engine's thread: the engine's
// own work and what the GL driver does on that thread (llvmpipe transforms
// and sets up the triangles there; its rasterising threads are not counted,
// the Time column waits for them).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "models/KVE_Models.h"
#include "render/KVE_LevelDraw.h"
#include "script/KVE_Scripts.h"
#include "shell/KVE_win_types.h"
#include "world/KVE_Mesh.h"
#include "world/KVE_Objects.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 320, kHeight = 240;

// A game folder with the demo's block model and turning script.
const std::string& GameFolder() {
    static const std::string folder = [] {
        const fs::path dir = fs::temp_directory_path() / ("kve_world_bench_" + std::to_string(getpid()));
        fs::create_directories(dir / "Models");
        fs::create_directories(dir / "Data");
        const fs::path demo = fs::path(KVE_SOURCE_DIR) / "games" / "demo";
        fs::copy_file(demo / "Models" / "block.wtf", dir / "Models" / "block.wtf", fs::copy_options::overwrite_existing);
        fs::copy_file(demo / "Data" / "spin.txt", dir / "Data" / "spin.txt", fs::copy_options::overwrite_existing);
        std::atexit([] { fs::remove_all(fs::temp_directory_path() / ("kve_world_bench_" + std::to_string(getpid()))); });
        // A game's files are older than its run. Files written in the last
        // two seconds are compared byte for byte each time they are used
        // again, since a second write within the file system's clock tick
        // would not show in their times; the bench waits that out.
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        return dir.string() + "/";
    }();
    return folder;
}

// The window and context, made once; false when there is no video.
bool Screen() {
    static const bool ok = [] {
        if (!KVE_PlatformInit(true)) return false;
        screenRect = tagRECT{0, 0, kWidth, kHeight};
        return CreateGLWindow("bench", kWidth, kHeight, 16, false);
    }();
    return ok;
}

void Quiet(const char*) {}

// An empty engine in play mode, as the player has it before the game script.
bool FreshEngine() {
    if (!Screen()) return false;
    KVE_ResetAllState();
    toConsole = Quiet;
    toDialog = Quiet;
    // The player runs in the game folder, with paths relative to it.
    if (chdir(GameFolder().c_str()) != 0) return false;
    init();
    KVE_Init();
    screenRect = tagRECT{0, 0, kWidth, kHeight};
    ReSizeGLScene(screenRect, 0);
    editMode = 4;
    oldEditMode = 4;
    RANROT_init(1);
    return true;
}

void Run(void (*instruction)(char*, char*), const char* parms) {
    std::string p = parms;
    instruction(p.data(), nullptr);
}

// N blocks, 3 units apart, each turning by its script: in rows of 100
// going away from the camera, or (square) in a square centred on the view
// axis, so that the camera sees about the same share of them whatever N is.
void MakeObjects(int n, bool square = false) {
    int side = 1;
    while (side * side < n) ++side;
    char put[64];
    for (int k = 0; k < n; ++k) {
        Run(kveinstr_make, "\"block\"");
        if (square)
            std::snprintf(put, sizeof put, "%d,0,%d", (k % side - side / 2) * 3, -(k / side + 1) * 3);
        else
            std::snprintf(put, sizeof put, "%d,0,%d", (k % 100) * 3, -(k / 100) * 3);
        Run(kveinstr_put, put);
        Run(kveinstr_script, "\"Data/spin\",1");
    }
    Run(kveinstr_player, "");
}

// One frame of the fixed 20 ms step, with the clock moved as the player's
// frame start moves it: the last frame's time becomes the old time, so that
// "passed" gives each frame's 20 ms (not the time since the world began).
void Update() {
    gOldTime = gCurrentTime;
    gCurrentTime += 20;
    GameLoop();
}

void BM_WorldStartUp(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        if (!FreshEngine()) {
            state.SkipWithError("no video");
            return;
        }
        state.ResumeTiming();
        MakeObjects(n);
    }
    state.counters["objects"] = static_cast<double>(gBiggestID);
    KVE_ResetAllState();
}

// A game of N objects after a few frames, so that every cache is warm.
bool ObjectWorld(benchmark::State& state, bool square = false) {
    if (!FreshEngine()) {
        state.SkipWithError("no video");
        return false;
    }
    MakeObjects(static_cast<int>(state.range(0)), square);
    for (int k = 0; k < 5; ++k) {
        Update();
        DrawGLScene();
    }
    return true;
}

void BM_WorldUpdate(benchmark::State& state) {
    if (!ObjectWorld(state)) return;
    for (auto _ : state) Update();
    state.counters["objects"] = static_cast<double>(gBiggestID);
    KVE_ResetAllState();
}

// One update and one drawn frame; "drawn" counts the triangles the last
// frame drew (twelve per block in view).
void WorldFrames(benchmark::State& state, bool square) {
    if (!ObjectWorld(state, square)) return;
    for (auto _ : state) {
        Update();
        DrawGLScene();
    }
    state.counters["objects"] = static_cast<double>(gBiggestID);
    state.counters["drawn"] = static_cast<double>(gTrigsDrawn);
    KVE_ResetAllState();
}

void BM_WorldFrame(benchmark::State& state) { WorldFrames(state, false); }
void BM_WorldFrameSquare(benchmark::State& state) { WorldFrames(state, true); }

void BM_WorldUpdateSquare(benchmark::State& state) {
    if (!ObjectWorld(state, true)) return;
    for (auto _ : state) Update();
    state.counters["objects"] = static_cast<double>(gBiggestID);
    KVE_ResetAllState();
}

// A flat grid of 1 x 1 cells, two triangles each, of about t triangles, its
// corner at the origin and reaching into -z.
void MakeGridLevel(long t) {
    long side = 1;
    while (2 * (side + 1) * (side + 1) <= t) ++side;
    mesh_vert* lastVert = &baseMeshVert;
    std::vector<mesh_vert*> row((size_t(side) + 1) * (size_t(side) + 1));
    unsigned int index = 0;
    for (long z = 0; z <= side; ++z)
        for (long x = 0; x <= side; ++x) {
            mesh_vert* v = NewMeshVertWithIndex(vector_type{float(x), 0.0f, -float(z)}, index++);
            lastVert->next = v;
            lastVert = v;
            row[size_t(z * (side + 1) + x)] = v;
        }
    level_triangle* lastTrig = &baseLT;
    auto add = [&](mesh_vert* a, mesh_vert* b, mesh_vert* c) {
        auto* tr = static_cast<level_triangle*>(std::calloc(1, sizeof(level_triangle)));
        tr->vertexPtrs[0] = a;
        tr->vertexPtrs[1] = b;
        tr->vertexPtrs[2] = c;
        tr->normal = GetNormalOfTrig(a->pos, b->pos, c->pos);
        tr->visible = 1;
        lastTrig->next = tr;
        lastTrig = tr;
    };
    for (long z = 0; z < side; ++z)
        for (long x = 0; x < side; ++x) {
            mesh_vert* a = row[size_t(z * (side + 1) + x)];
            mesh_vert* b = row[size_t(z * (side + 1) + x + 1)];
            mesh_vert* c = row[size_t((z + 1) * (side + 1) + x)];
            mesh_vert* d = row[size_t((z + 1) * (side + 1) + x + 1)];
            add(a, c, b);
            add(b, c, d);
        }
    GenerateLevelFromMesh();
}

// A grid level of about range(0) triangles after a few frames, the camera
// straight down from 12 units over the corner (15, -15).
bool LevelWorld(benchmark::State& state) {
    if (!FreshEngine()) {
        state.SkipWithError("no video");
        return false;
    }
    MakeGridLevel(state.range(0));
    playerPos = vector_type{15.0f, 11.0f, -15.0f};
    updownangle = 90.0f;
    for (int k = 0; k < 5; ++k) {
        Update();
        DrawGLScene();
    }
    return true;
}

void BM_LevelUpdate(benchmark::State& state) {
    if (!LevelWorld(state)) return;
    for (auto _ : state) Update();
    KVE_ResetAllState();
}

void BM_LevelFrame(benchmark::State& state) {
    if (!LevelWorld(state)) return;
    for (auto _ : state) {
        Update();
        DrawGLScene();
    }
    state.counters["drawn"] = static_cast<double>(gTrigsDrawn);
    state.counters["toGL"] = static_cast<double>(LevelTrianglesSubmitted());
    KVE_ResetAllState();
}

}  // namespace

BENCHMARK(BM_WorldStartUp)->Arg(10)->Arg(100)->Arg(1000)->Arg(2000)->Arg(10000)->Arg(50000)
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorldUpdate)->Arg(10)->Arg(100)->Arg(1000)->Arg(2000)->Arg(10000)->Arg(50000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorldFrame)->Arg(10)->Arg(100)->Arg(1000)->Arg(2000)->Arg(10000)->Arg(50000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorldUpdateSquare)->Arg(10)->Arg(100)->Arg(1000)->Arg(2000)->Arg(10000)->Arg(50000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorldFrameSquare)->Arg(10)->Arg(100)->Arg(1000)->Arg(2000)->Arg(10000)->Arg(50000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelUpdate)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelFrame)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
