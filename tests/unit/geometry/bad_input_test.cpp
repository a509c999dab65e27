// Broken and hostile model files: every reader reports, keeps only what it
// can use and never reads or writes out of bounds (the tests run under ASan).
#include <random>
#include <string>

#include "geometry_fixture.h"
#include "models/KVE_Import.h"
#include "models/KVE_Models.h"

namespace {
// Reads the file in 4096-byte blocks into a string with its bytes as they are; a file that does
// not open gives an empty string, which the callers' ASSERT_FALSE turns into a failure.
std::string Fixed(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    std::string s;
    if (!f) return s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

std::string Be32(unsigned v) {
    // Big-endian, as the LWO lengths are written: Be32(36) gives the bytes 0, 0, 0, 0x24.
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
std::string Le16(unsigned v) { return std::string{char(v & 255), char(v >> 8)}; }
// Little-endian, built from two 16-bit halves: Le32(1000) gives E8 03 00 00.
std::string Le32(unsigned v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
// A 3DS chunk: id, length with the header, payload.
std::string C3(unsigned id, const std::string& payload) {
    // The length counts the 6-byte header too, so an empty payload gives length 6 and a 36-byte
    // payload gives 42.
    return Le16(id) + Le32(6 + unsigned(payload.size())) + payload;
}
// The length 4 keeps the terminating zero in the string, which a plain literal would drop, so the
// 3DS object name ends as the reader needs.
const std::string kObjName("Obj\0", 4);
}  // namespace

// Each test resets the engine before every import, so a level's triangle count and console lines
// come from that one file only.
class BadInputTest : public GeometryTest {
protected:
    // Imports a file made of the given bytes; the level must stay consistent.
    void ImportBytes(const std::string& name, const std::string& bytes) {
        std::string path = WriteFile(name, bytes);
        // The reader is picked from the bytes, not from the extension, so the magics of the
        // random-byte test reach their own readers under a ".bin" name.
        ImportModelWithAutoDetect(path.data(), 1.0f);
        // Every triangle's corners are level vertices.
        for (level_triangle* t = baseLT.next; t; t = t->next)
            for (mesh_vert* c : t->vertexPtrs) ASSERT_NE(nullptr, c) << name;
        // Building the level from whatever the reader kept runs as well, so a damaged vertex or
        // index that got through the import is caught there under ASan.
        GenerateLevelFromMesh();
    }
};

TEST_F(BadInputTest, TruncatedCopiesOfEveryFixture) {
    // Every prefix length of each binary fixture, and a sample of the text ones.
    for (const char* fixture : {"tri.3ds", "quad.lwo", "old.lwo", "boat.coa", "cube.obj", "level.msh"}) {
        const std::string whole = Fixed(Fixture(fixture));
        ASSERT_FALSE(whole.empty()) << fixture;
        std::string ext = std::string(fixture).substr(std::string(fixture).find('.'));
        // Files over 300 bytes step by 7: a 1000-byte fixture gives the prefixes 0, 7, … 994, 143
        // in all; smaller ones try every length. The empty prefix is included and the whole file
        // is not.
        for (size_t n = 0; n < whole.size(); n += (whole.size() > 300 ? 7 : 1)) {
            ResetEngine();
            ImportBytes("cut" + ext, whole.substr(0, n));
        }
    }
}

TEST_F(BadInputTest, RandomBytesAfterEachMagic) {
    std::mt19937 rng(3);
    // Each magic gets 0 to 199 random bytes after it, so the reader passes its format check and
    // then meets noise.
    const std::string magics[] = {std::string("FORM\0\0\0\x40LWO2", 12), std::string("FORM\0\0\0\x40LWOB", 12),
                                  "Ridevuda\r", "Mesh\t1\t1\r", std::string("MM\x40\0\0\0", 6), "Korvane Mdl\n"};
    for (int round = 0; round < 40; ++round) {
        for (const std::string& magic : magics) {
            std::string bytes = magic;
            const int n = int(rng() % 200);
            for (int i = 0; i < n; ++i) bytes += char(rng() & 255);
            ResetEngine();
            ImportBytes("noise.bin", bytes);
        }
        std::string obj = "v 1 2 3\n";
        // One good vertex, then 150 characters between 32 and 127 for the text reader's line
        // parsing.
        for (int i = 0; i < 150; ++i) obj += char(rng() % 96 + 32);
        ResetEngine();
        ImportBytes("noise.obj", obj);
    }
}

TEST_F(BadInputTest, CountsAndIndicesBeyondTheFile) {
    // Each case holds the bytes, the triangle count the level must end with and a text the console
    // or dialog must contain; a null text skips that check.
    struct Case {
        const char* name;
        std::string bytes;
        unsigned trigs;
        const char* console;
        const char* dialog;
    } cases[] = {
        {"ridevuda huge counts.coa", "Ridevuda\rVERTICES\t2000000000\r0\t0\t0\t\r660\t0\t0\t\r0\t660\t0\t\r", 0,
         "ends before its counts", nullptr},
        {"ridevuda bad index.coa",
         "Ridevuda\rVERTICES\t3\r0\t0\t0\t\r660\t0\t0\t\r0\t660\t0\t\rTRIANGLES\t2\r0\t1\t7\t0\r0\t0\t0\t0\t0\t0\r"
         "0\t1\t2\t99\r0\t0\t0\t0\t0\t0\r",
         1, "name vertices that do not exist", nullptr},
        {"ridevuda text.coa", "Ridevuda\rVERTICES\tmany\r", 0, "VERTICES", nullptr},
        {"ridevuda wrong.coa", "Ridevudax\r", 0, nullptr, "This is no valid Ridevuda model."},
        {"obj bad refs.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1/ 2/9/ 3/1/\nf 1 2 40\nf -1 -2 -3\nf a b c\n", 2,
         "do not exist", nullptr},
        {"obj nan.obj", "v nan 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 2 3 2\n", 1, "could not be read", nullptr},
        {"3ds face index.3ds",
         C3(0x4D4D, C3(0x3D3D, C3(0x4000, kObjName + C3(0x4100, C3(0x4110, Le16(3) + std::string(36, '\0')) +
                                                                  C3(0x4120, Le16(1) + Le16(0) + Le16(1) +
                                                                                 Le16(500) + Le16(0)))))),
         0, "do not exist", nullptr},
        {"3ds count beyond chunk.3ds",
         C3(0x4D4D, C3(0x3D3D, C3(0x4000, kObjName + C3(0x4100, C3(0x4110, Le16(60000)))))), 0, "damaged",
         nullptr},
        {"3ds chunk longer than file.3ds", "MM" + Le32(1000) + "\x3d\x3d" + Le32(900000), 0, "damaged", nullptr},
        {"lwo no form.lwo", std::string("FORX\0\0\0\4LWO2", 12), 0, nullptr, "That file format is not supported."},
        {"lwo chunk past end.lwo", "FORM" + Be32(4 + 8 + 12) + "LWO2PNTS" + Be32(0x7FFFFFF0) + std::string(12, '\0'), 0,
         "damaged", nullptr},
        {"lwo index out of range.lwo",
         "FORM" + Be32(4 + 8 + 36 + 8 + 4 + 8) + "LWO2PNTS" + Be32(36) + std::string(36, '\0') + "POLS" + Be32(12) +
             "FACE" + std::string("\0\3\0\0\0\1\0\x63", 8),
         0, "do not exist", nullptr},
    };
    for (const Case& c : cases) {
        ResetEngine();
        ImportBytes(c.name, c.bytes);
        EXPECT_EQ(c.trigs, CountLevelTriangles()) << c.name;
        if (c.console) EXPECT_TRUE(ConsoleHas(c.console)) << c.name;
        if (c.dialog) EXPECT_TRUE(DialogHas(c.dialog)) << c.name;
    }
}

TEST_F(BadInputTest, LongNamesAreCut) {
    const std::string longName(3000, 'n');
    ResetEngine();
    // 3000-character names in mtllib and usemtl must not stop the one triangle from counting.
    ImportBytes("long.obj", "mtllib " + longName + ".mtl\nusemtl " + longName + "\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    EXPECT_EQ(1u, CountLevelTriangles());
    ResetEngine();
    std::string name3ds = longName + std::string(1, '\0');
    // Main chunk, 3D scene chunk and an object whose payload is only the 3001-byte name: the
    // lengths add 6 per header, giving 3007, 3013 and 3019. With no mesh chunk the level stays
    // empty.
    ImportBytes("long.3ds", "MM" + Le32(6 + 6 + 6 + unsigned(name3ds.size())) + "\x3d\x3d" +
                                Le32(6 + 6 + unsigned(name3ds.size())) + "\x00\x40" +
                                Le32(6 + unsigned(name3ds.size())) + name3ds);
    EXPECT_EQ(0u, CountLevelTriangles());
}

TEST_F(BadInputTest, ChangedBytesInTheBinaryFixtures) {
    std::mt19937 rng(9);
    for (const char* fixture : {"tri.3ds", "quad.lwo", "old.lwo"}) {
        const std::string whole = Fixed(Fixture(fixture));
        ASSERT_FALSE(whole.empty()) << fixture;
        std::string ext = std::string(fixture).substr(std::string(fixture).find('.'));
        for (int round = 0; round < 150; ++round) {
            std::string bytes = whole;
            const int changes = 1 + int(rng() % 4);
            for (int k = 0; k < changes; ++k) {
                // Keep the magic so that the reader itself gets the file.
                size_t at = 12 + rng() % (bytes.size() - 12);
                bytes[at] = char(rng() & 255);
            }
            ResetEngine();
            ImportBytes("changed" + ext, bytes);
        }
    }
}
