// How the cost of each reader grows with its input: a well-formed file with n
// elements and one with 8n (vertices, triangles, bones, materials, lines,
// events) is read, and the larger may cost only a bounded multiple of the
// smaller, in time and in memory kept. A reader that is linear stays near 8;
// one that is quadratic somewhere lands near 64. The two sizes are measured
// in the same run, so the ratio does not depend on the machine; the time is
// the thread's processor time, and the sizes are large enough that the
// smaller input takes tens of milliseconds.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <ctime>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <cstdio>
#include <functional>
#include <string>

#include "engine_fixture.h"
#include "models/KVE_Import.h"
#include "models/KVE_Legacy.h"
#include "render/KVE_Screenshot.h"
#include "render/KVE_Textures.h"
#include "sound/KVE_Sound.h"
#include "sound/wav_writer.h"
#include "models/KVE_ModelCache.h"
#include "models/KVE_Models.h"
#include "shell/KVE_win_types.h"
#include "temp_game_folder.h"
#include "world/KVE_Mesh.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator counts what is allocated through it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Limits of the larger input's cost over the smaller one's. Time gets more
// room than memory: caches bend a linear reader's time ratio up to about 11,
// a quadratic one's is near 64.
constexpr double kMaxTimeRatio = 16.0;
constexpr double kMaxMemoryRatio = 12.0;
constexpr int kRepeats = 3;   // the fastest of three runs is taken as the time
constexpr int kAttempts = 3;  // measurements of a case before it fails

size_t AllocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Processor time of this thread: time spent waiting for the processor on a
// busy machine does not count.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Cost {
    double seconds = 1e30;
    double bytes = 0;
};

std::string ModelHeader() { return "Korvane Mdl\n0\n#Author: \n#Date: \n#Notes: \n#PNG: 0\n\n"; }

std::string Vertices(int n) {
    std::string s = "#Vertices:\n" + std::to_string(n) + "\n";
    for (int k = 0; k < n; ++k) s += std::to_string(k % 97) + "," + std::to_string(k % 89) + "," + std::to_string(k) + ",0\n";
    return s;
}

std::string Triangle(int k, int n) {
    return std::to_string(k % n) + "," + std::to_string((k + 1) % n) + "," + std::to_string((k + 2) % n) +
           ",0,0,1,0,0,1\n";
}

// n vertices and n triangles in one textured material.
std::string NativeMesh(int n) {
    std::string s = ModelHeader() + "#Bones:\n0\n" + Vertices(n) + "#Edges:\n0\n#Materials:\n1\nm\n1\ntexture=\n" +
                    std::to_string(n) + "\n";
    for (int k = 0; k < n; ++k) s += Triangle(k, n);
    return s + "#Animations:\n0\n";
}

// A chain of n bones, each with its own vertex, and an animation line each.
std::string NativeBones(int n) {
    std::string s = ModelHeader() + "#Bones:\n" + std::to_string(n) + "\n";
    for (int k = 1; k <= n; ++k) s += "b" + std::to_string(k) + "\n";
    for (int k = 1; k <= n; ++k) s += std::to_string(k - 1) + "," + std::to_string(k) + "\n";
    s += "#Vertices:\n" + std::to_string(n) + "\n";
    for (int k = 0; k < n; ++k) s += std::to_string(k) + ",0,0," + std::to_string(k + 1) + "\n";
    s += "#Edges:\n0\n#Materials:\n0\n#Animations:\n1\nwave\n" + std::to_string(n) + "\n";
    for (int k = 1; k <= n; ++k) s += "0,1\nset=" + std::to_string(k) + ",0,0,0\n";
    return s;
}

// n plain materials, each with two triangles of its own four vertices.
std::string NativeLevelMaterials(int n) {
    std::string s = ModelHeader() + "#Bones:\n0\n" + Vertices(4 * n) + "#Edges:\n0\n#Materials:\n" + std::to_string(n) + "\n";
    for (int k = 0; k < n; ++k) {
        const std::string a = std::to_string(4 * k), b = std::to_string(4 * k + 1), c = std::to_string(4 * k + 2),
                          d = std::to_string(4 * k + 3);
        s += "m" + std::to_string(k) + "\n0\n2\n" + a + "," + b + "," + c + ",0,0,1,0,0,1\n" + b + "," + c + "," + d +
             ",0,0,1,0,0,1\n";
    }
    return s + "#Animations:\n0\n";
}

// n textured materials of two triangles each over 32 vertices (every
// textured material keeps UVs for all vertices).
std::string NativeMaterials(int n) {
    std::string s = ModelHeader() + "#Bones:\n0\n" + Vertices(32) + "#Edges:\n0\n#Materials:\n" + std::to_string(n) + "\n";
    for (int k = 0; k < n; ++k) s += "m" + std::to_string(k) + "\n1\ntexture=\n2\n" + Triangle(k, 32) + Triangle(k + 5, 32);
    return s + "#Animations:\n0\n";
}

// n replay events in falling frame order.
std::string Replay(int n) {
    std::string s;
    for (int k = n; k >= 1; --k) s += std::to_string(k) + (k % 2 ? " keydown Space\n" : " keyup Space\n");
    return s;
}

// A Roverude mesh of n vertices and n triangles.
std::string RoverudeMesh(int n) {
    std::string s = "Mesh\t1\t1\rVERTICES\r";
    for (int k = 0; k < n; ++k) s += std::to_string(k) + "\t" + std::to_string(k % 97) + "\t0\t" + std::to_string(k) + "\r";
    s += "EDGES\rMATERIAL\t0\t0\t0\t1\t0\t0\t0\t0\t0\t0\t1\t1\t1\t0\r";
    for (int k = 0; k < n; ++k)
        s += std::to_string(k % n) + "\t" + std::to_string((k + 1) % n) + "\t" + std::to_string((k + 2) % n) + "\r";
    return s + "END\r";
}

// A model of the older model path: n vertices hanging on n / 4 bones (each
// named with its parent), n edges, and n triangles with UVs spread over the
// eight materials.
std::string LegacyModel(int n) {
    std::string s = "Mesh\t1\t1\r0\r";
    for (int k = 0; k < n; ++k) {
        const int bone = k / 4;
        s += std::to_string(k) + "\t" + std::to_string(k % 97 * 660) + "\t" + std::to_string(k % 89 * 660) + "\t" +
             std::to_string(k * 66) + "\tb" + std::to_string(bone) + "\t" +
             (bone ? "b" + std::to_string(bone - 1) : std::string("None")) + "\t100\r";
    }
    s += "EDGES\r";
    for (int k = 0; k < n; ++k) s += std::to_string(k) + "\t" + std::to_string((k + 1) % n) + "\r";
    for (int m = 0; m < 8; ++m) {
        s += "MATERIAL\t0\t0\t0\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r";
        for (int k = m; k < n; k += 8)
            s += std::to_string(k) + "\t" + std::to_string((k + 1) % n) + "\t" + std::to_string((k + 2) % n) + "\r";
        s += "UVS\r";
        for (int k = m; k < n; k += 8) s += std::to_string(k) + "\t0.5\t0.25\r";
    }
    return s + "END\r";
}

// An OBJ model of n vertices, n texture coordinates and n faces.
std::string Obj(int n) {
    std::string s = "mtllib m.mtl\nusemtl m0\n";
    for (int k = 0; k < n; ++k) s += "v " + std::to_string(k % 97) + " 0 " + std::to_string(k) + "\nvt 0 1\n";
    for (int k = 0; k < n; ++k) {
        s += "f " + std::to_string(k % n + 1) + "/1 " + std::to_string((k + 1) % n + 1) + "/1 " +
             std::to_string((k + 2) % n + 1) + "/1\n";
    }
    return s;
}

std::string ObjLibrary() { return "newmtl m0\n"; }

// A Ridevuda text mesh of n vertices and n triangles.
std::string Ridevuda(int n) {
    std::string s = "Ridevuda\nVERTICES\t" + std::to_string(n) + "\n";
    for (int k = 0; k < n; ++k) s += std::to_string(k % 97) + "\t0\t" + std::to_string(k) + "\n";
    s += "TRIANGLES\t" + std::to_string(n) + "\n";
    for (int k = 0; k < n; ++k)
        s += std::to_string(k % n) + "\t" + std::to_string((k + 1) % n) + "\t" + std::to_string((k + 2) % n) +
             "\t0\n0\t0\t1\t0\t0\t1\n";
    return s;
}

// Little- and big-endian fields of the binary model formats.
void Le16(std::string* s, unsigned v) { *s += char(v & 0xff), *s += char((v >> 8) & 0xff); }
void Le32(std::string* s, uint32_t v) { Le16(s, v & 0xffff), Le16(s, v >> 16); }
void Be16(std::string* s, unsigned v) { *s += char((v >> 8) & 0xff), *s += char(v & 0xff); }
void Be32(std::string* s, uint32_t v) { Be16(s, v >> 16), Be16(s, v & 0xffff); }
uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
std::string Chunk3DS(unsigned id, const std::string& body) {
    std::string s;
    Le16(&s, id);
    Le32(&s, uint32_t(body.size() + 6));
    return s + body;
}
std::string ChunkLWO(const char* id, const std::string& body) {
    std::string s(id, 4);
    Be32(&s, uint32_t(body.size()));
    return s + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

// A 3DS file with one object of n vertices and n faces.
std::string Model3DS(int n) {
    std::string points, faces;
    Le16(&points, unsigned(n));
    Le16(&faces, unsigned(n));
    for (int k = 0; k < n; ++k) {
        for (float c : {float(k % 97), 0.0f, float(k)}) Le32(&points, FloatBits(c));
        for (int c : {k % n, (k + 1) % n, (k + 2) % n, 0}) Le16(&faces, unsigned(c));
    }
    const std::string mesh = Chunk3DS(0x4100, Chunk3DS(0x4110, points) + Chunk3DS(0x4120, faces));
    return Chunk3DS(0x4D4D, Chunk3DS(0x3D3D, Chunk3DS(0x4000, std::string("T\0", 2) + mesh)));
}

// A LightWave object of n points and n triangles.
std::string ModelLWO(int n) {
    std::string points, polygons = "FACE";
    for (int k = 0; k < n; ++k) {
        for (float c : {float(k % 97), 0.0f, float(k)}) Be32(&points, FloatBits(c));
        for (int c : {3, k % n, (k + 1) % n, (k + 2) % n}) Be16(&polygons, unsigned(c));
    }
    const std::string body = "LWO2" + ChunkLWO("PNTS", points) + ChunkLWO("POLS", polygons);
    return ChunkLWO("FORM", body);
}

// A script of n lines (each script holds at most a few thousand
// characters, so one read is a handful of lines: the script is read
// kScriptReads times).
constexpr int kScriptReads = 40;
std::string ScriptLines(int n) {
    std::string s;
    for (int k = 0; k < n; ++k) s += (k % 3 ? "addi 1," : "seti 2,") + std::to_string(k % 16 + 1) + "\r";
    return s;
}

// A picture of n pixels (n / 1024 rows of 1024).
std::string WritePicture(int n) {
    std::vector<unsigned char> rgba(size_t(n) * 4);
    for (size_t k = 0; k < rgba.size(); ++k) rgba[k] = static_cast<unsigned char>(k * 31);
    EXPECT_EQ(WritePNGImage("p.png", rgba.data(), 1024, n / 1024, 1), 1);
    return "";
}

// n model names in the cache list, none of them there.
std::string CacheList(int n) {
    std::string s;
    for (int k = 0; k < n; ++k) s += "missing" + std::to_string(k) + "\n";
    return s;
}

class GrowthTest : public kvetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(game_.Enter("kve_growth_"));
        routePath[0] = '\0';
        toConsole = [](const char*) {};
        toDialog = [](const char*) {};
    }
    void TearDown() override {
        EngineTest::TearDown();
        game_.Leave();
    }
    // The cheapest of kRepeats runs of read(): time, and the bytes still
    // allocated when it returns (before release() and the engine reset).
    static Cost Measure(const std::function<void()>& read, const std::function<void()>& release) {
        Cost c;
        for (int r = 0; r < kRepeats; ++r) {
            KVE_ResetAllState();
            toConsole = [](const char*) {};
            toDialog = [](const char*) {};
            InitLevelMaterialsAndBones();
            const size_t before = AllocatedBytes();
            const double t0 = CpuSeconds();
            read();
            const double t1 = CpuSeconds();
            const double bytes = double(AllocatedBytes()) - double(before);
            c.seconds = std::min(c.seconds, t1 - t0);
            c.bytes = std::max(c.bytes, bytes);
            release();
        }
        KVE_ResetAllState();
        return c;
    }
    kvetest::TempGameFolder game_;
};

struct Reader {
    const char* what;
    int n;
    std::function<void(int n)> write;  // writes the input of n elements
    std::function<void()> read;
};

void Put(const std::string& name, const std::string& text) {
    FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

TEST_F(GrowthTest, EightTimesTheElementsCostAboutEightTimesAsMuch) {
    kvnmdl* model = nullptr;
    auto loadModel = [&] {
        model = new kvnmdl();
        EXPECT_EQ(Load_Korvane_Mdl("m.wtf", model), 1);
    };
    roverude_model* legacy = nullptr;
    char meshName[] = "m.msh";
    char coaName[] = "m.coa";
    char name3DS[] = "m.3ds";
    char nameLWO[] = "m.lwo";
    char objName[] = "m.obj";
    const Reader readers[] = {
        {"native model: vertices and triangles", 6000, [](int n) { Put("m.wtf", NativeMesh(n)); }, loadModel},
        {"native model: bones and animation lines", 1600, [](int n) { Put("m.wtf", NativeBones(n)); }, loadModel},
        {"native model: textured materials", 1200, [](int n) { Put("m.wtf", NativeMaterials(n)); }, loadModel},
        {"native model merged into the level: materials", 300, [](int n) { Put("m.wtf", NativeLevelMaterials(n)); },
         [] { Import_Korvane_Mdl("m.wtf", 1.0f); }},
        {"native model merged into the level: materials over 32 shared vertices", 300,
         [](int n) { Put("m.wtf", NativeMaterials(n)); }, [] { Import_Korvane_Mdl("m.wtf", 1.0f); }},
        {"input replay: events in falling order", 12000, [](int n) { Put("input.txt", Replay(n)); },
         [] {
             char err[256];
             EXPECT_EQ(KVE_LoadInputReplay("input.txt", err, sizeof err), 1) << err;
         }},
        {"Roverude mesh: vertices and triangles", 6000, [](int n) { Put("m.msh", RoverudeMesh(n)); },
         [&] { LoadTrianglesFromRoverudeModel(meshName, 1.0f, 1); }},
        {"OBJ model: vertices and faces", 6000,
         [](int n) {
             Put("m.obj", Obj(n));
             Put("m.mtl", ObjLibrary());
         },
         [&] { ImportWavefrontOBJModel(objName, 1.0f); }},
        {"legacy model: vertices, bones and triangles", 1500, [](int n) { Put("legacy", LegacyModel(n)); },
         [&] {
             legacy = new roverude_model{};
             EXPECT_EQ(LoadRoverudeModel(legacy, "legacy"), 1);
         }},
        {"model cache list: lines", 1200, [](int n) { Put("cache", CacheList(n)); }, [] { ImportAllRoverudeModels(); }},
        {"Ridevuda mesh: vertices and triangles", 3000, [](int n) { Put("m.coa", Ridevuda(n)); },
         [&] { ImportRidevudaModel(coaName, 1.0f); }},
        {"3DS model: vertices and faces", 6000, [](int n) { Put("m.3ds", Model3DS(n)); },
         [&] { ImportMeshFrom3DS(name3DS, 1.0f); }},
        {"LightWave model: points and polygons", 6000, [](int n) { Put("m.lwo", ModelLWO(n)); },
         [&] { ImportLightwaveModel(nameLWO, 1.0f); }},
        {"script: lines", 60, [](int n) { Put("s.txt", ScriptLines(n)); },
         [] {
             for (int k = 0; k < kScriptReads; ++k) {
                 KVE_scripter* s = LoadScript("s.txt");
                 ASSERT_NE(s, nullptr);
                 FindBugsInScript(s->contents);
                 DisposeAllGameScripts();
             }
         }},
        {"PNG picture: pixels", 1024 * 512, [](int n) { WritePicture(n); },
         [] {
             DecodedImage img;
             EXPECT_EQ(DecodePNGFile("p.png", &img), 1);
         }},
        {"sound file: frames", 400000,
         [](int n) {
             std::vector<short> samples(size_t(n), 1000);
             KVE_WavWriter w;
             ASSERT_TRUE(WavOpen(&w, "s.wav", 1, 22050));
             ASSERT_TRUE(WavWrite(&w, samples.data(), n));
             ASSERT_TRUE(WavClose(&w));
         },
         [] {
             short* samples = nullptr;
             long frames = 0;
             int rate = 0;
             EXPECT_EQ(DecodeSoundFile("s.wav", &samples, &frames, &rate), 1);
             std::free(samples);
         }},
    };
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.what);
        // A busy machine can slow one measurement down: a case over the
        // limit is measured again, up to kAttempts times. A reader that
        // really grows too fast is over the limit every time.
        Cost cost[2];
        double timeRatio = 0, memoryRatio = 0;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            for (int i = 0; i < 2; ++i) {
                r.write(i == 0 ? r.n : 8 * r.n);
                cost[i] = Measure(r.read, [&] {
                    if (model) Dispose_Korvane_Mdl(model);
                    if (legacy) DisposeRoverudeModel(legacy);
                    model = nullptr;
                    legacy = nullptr;
                });
            }
            timeRatio = cost[1].seconds / std::max(cost[0].seconds, 1e-6);
            // Memory kept: below a page or so it is noise.
            memoryRatio = cost[1].bytes > 65536 ? cost[1].bytes / std::max(cost[0].bytes, 4096.0) : 0;
            if (timeRatio <= kMaxTimeRatio && memoryRatio <= kMaxMemoryRatio) break;
        }
        std::printf("%-48s time %8.4f s -> %8.4f s (x%5.1f), memory kept %10.0f -> %10.0f bytes\n", r.what,
                    cost[0].seconds, cost[1].seconds, timeRatio, cost[0].bytes, cost[1].bytes);
        EXPECT_LE(timeRatio, kMaxTimeRatio) << cost[0].seconds << " s, then " << cost[1].seconds << " s";
        EXPECT_LE(memoryRatio, kMaxMemoryRatio) << cost[0].bytes << " bytes, then " << cost[1].bytes << " bytes";
    }
}

}  // namespace
