// Drawing the level mesh through the level materials: a floor read from a
// Roverude file shows the textures of its sections.
#include <GL/gl.h>

#include <filesystem>

#include "geometry_fixture.h"
#include "gl_window.h"
#include "models/KVE_Models.h"
#include "render/KVE_Textures.h"

namespace fs = std::filesystem;

namespace {
constexpr int kSize = 64;

std::string Lines(std::initializer_list<std::string> lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r";
    return s;
}

// A 2 x 2 floor at y = 0, two triangles in one section, each corner with UVs.
std::string FloorMesh(int mapping, const std::string& tail) {
    return Lines({"Mesh\t1\t1", "VERTICES", "0\t-660\t0\t-660", "1\t660\t0\t-660", "2\t660\t0\t660",
                  "3\t-660\t0\t660", "EDGES", "0\t1",
                  "MATERIAL\t0\t0\t0\t0\t" + std::to_string(mapping) + "\t0\t0\t0\t0\t0\t0\t0\t0\t0", "0\t1\t2",
                  "0\t2\t3", "UVS", "0\t0\t0", "1\t1\t0", "2\t1\t1", "3\t0\t1", "END"}) +
           tail;
}

struct Pixel {
    int r, g, b;
};
}  // namespace

class LevelDrawTest : public GeometryTest {
protected:
    void SetUp() override {
        GeometryTest::SetUp();
        if (!kvetest::MakeGLWindowCurrent(kSize, kSize)) GTEST_SKIP() << kvetest::GLWindowError();
    }
    void TearDown() override {
        glDisable(GL_TEXTURE_2D);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        GeometryTest::TearDown();  // frees the textures while the context is current
    }
    void CopyFixture(const std::string& fixture, const std::string& name) {
        fs::copy_file(Fixture(fixture), scratch + name, fs::copy_options::overwrite_existing);
    }
    // Draws the level as the frame does, looking straight down at the floor.
    void DrawLevelFromAbove() {
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-2, 2, -2, 2, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(90, 1, 0, 0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_LIGHTING);
        glColor4f(1, 1, 1, 1);
        MarkAllTriangles(baseLT.next, 1);
        MeshListToArray();
        DrawAllMeshMaterials();
    }
    Pixel Centre() {
        unsigned char p[4] = {0, 0, 0, 0};
        glFinish();
        glReadPixels(kSize / 2 + 5, kSize / 2 + 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return Pixel{p[0], p[1], p[2]};
    }
};

TEST_F(LevelDrawTest, ARoverudeFloorShowsItsSectionTexture) {
    struct Case {
        const char* name;
        int mapping;          // section mapping type: non-zero loads "<mesh>0.png"
        const char* png;      // copy of floor.png under this name, or none
        std::string tail;     // what follows the sections
        bool textured;
    } cases[] = {
        {"section picture with UVs", 2, "floor.msh0.png", "", true},
        {"picture named in FILES", 0, "floor.png", Lines({"FILES", "0\tfloor.png", "END"}), true},
        {"no picture", 0, nullptr, "", false},
    };
    for (const Case& c : cases) {
        ResetEngine();
        if (c.png) CopyFixture("floor.png", c.png);
        std::string path = WriteFile("floor.msh", FloorMesh(c.mapping, c.tail));
        LoadTrianglesFromRoverudeModel(path.data(), 1.0f, 0);
        ASSERT_EQ(2u, CountLevelTriangles()) << c.name;
        DrawLevelFromAbove();
        Pixel p = Centre();
        if (c.textured) {
            EXPECT_NE(0u, baseLT.next->theTexture) << c.name;
            EXPECT_NEAR(200, p.r, 3) << c.name;
            EXPECT_NEAR(40, p.g, 3) << c.name;
            EXPECT_NEAR(90, p.b, 3) << c.name;
        } else {
            EXPECT_EQ(255, p.r) << c.name;
            EXPECT_EQ(255, p.g) << c.name;
            EXPECT_EQ(255, p.b) << c.name;
        }
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << c.name;
        if (c.png) fs::remove(scratch + c.png);
    }
}

TEST_F(LevelDrawTest, AMaterialWithItsOwnTextureKeepsIt) {
    // A level material that is textured itself draws its texture over the
    // triangles' own ones.
    CopyFixture("floor.png", "floor.msh0.png");
    CopyFixture("boat.coa2.png", "other.png");
    std::string path = WriteFile("floor.msh", FloorMesh(2, ""));
    LoadTrianglesFromRoverudeModel(path.data(), 1.0f, 0);
    gMaterials[0].mapType = 1;
    gMaterials[0].materialTexture = LoadTextureIntoCache("other.png", nullptr, 0);
    ASSERT_NE(0u, gMaterials[0].materialTexture);
    DrawLevelFromAbove();
    Pixel p = Centre();
    EXPECT_NEAR(10, p.r, 3);
    EXPECT_NEAR(20, p.g, 3);
    EXPECT_NEAR(30, p.b, 3);
}
