// Headless drawing of models: lit, tinted, textured, blended and wire
// materials, smooth against flat normals, and unlit ("lux") objects.
#include <GL/gl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gl_window.h"
#include "model_fixture.h"
#include "shell/KVE_win_types.h"

using kvetest::Console;

namespace {

// Side of the square test window in pixels. With the [-2, 2] view, one world unit is 16 pixels.
constexpr int kSize = 64;

struct Pixel {
    int r, g, b;
};

class ModelDrawing : public kvetest::ModelTest {
protected:
    void SetUp() override {
        kvetest::ModelTest::SetUp();
        // Every drawing test needs a current GL context of this size, so SetUp stops the test if
        // one cannot be made.
        ASSERT_TRUE(kvetest::MakeGLWindowCurrent(kSize, kSize)) << kvetest::GLWindowError();
        editMode = 4;
        tintColor = vector_type{1, 1, 1};
        gAlpha = 1.0f;
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The view covers -2..2 in x and y, so quads centred at ±1 each fall in their own quarter
        // of the window.
        glOrtho(-2, 2, -2, 2, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        const float ambient[4] = {0.2f, 0.2f, 0.2f, 1};
        // Low global ambient. Materials that set ambient to 0 get their light only from the
        // diffuse term.
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        const float lightPos[4] = {0, 0, 1, 0};  // from the viewer's side
        // w = 0 makes the light directional along +z, so quads facing +z get full diffuse and
        // those turned away get none.
        glLightfv(GL_LIGHT0, GL_POSITION, lightPos);
        glEnable(GL_LIGHT0);
    }
    void TearDown() override {
        glDisable(GL_DEPTH_TEST);
        // Only a texture made by GreenTexture is deleted.
        if (texture_) glDeleteTextures(1, &texture_);
        glDisable(GL_BLEND);
        kvetest::ModelTest::TearDown();
    }
    // Pixel at world (x, y) of the [-2, 2] view.
    Pixel At(float x, float y) {
        // Maps -2..2 onto 0..64. For example, x = -1 gives (1 / 4) * 64 = pixel 16, and y = 1
        // gives pixel 48.
        int px = static_cast<int>((x + 2.0f) / 4.0f * kSize);
        int py = static_cast<int>((y + 2.0f) / 4.0f * kSize);
        return AtPixel(px, py);
    }
    Pixel AtPixel(int px, int py) {
        unsigned char p[4] = {0, 0, 0, 0};
        // Waits for drawing to finish before reading back the frame buffer. The read pixel's alpha
        // is dropped.
        glFinish();
        glReadPixels(px, py, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return Pixel{p[0], p[1], p[2]};
    }
    unsigned int GreenTexture() {
        // A 2×2 RGBA image with every texel opaque green. Nearest filtering keeps the colour
        // exact.
        const unsigned char green[16] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
        return texture_;
    }
    unsigned int texture_ = 0;
};

// Quads of side 1.6 centred at the given points, one material each; the
// materials' shader lines are given per quad.
std::string QuadModel(const std::vector<std::pair<std::pair<int, int>, std::string>>& quads) {
    // Each quad adds four vertex lines and one material. n counts the quads and sets the vertex
    // base of each material.
    std::string verts, mats;
    int n = 0;
    for (const auto& q : quads) {
        // Positions are written at 660 file units per world unit, so a centre of 1 becomes 660.
        int cx = q.first.first * 660, cy = q.first.second * 660;
        const int h = 528;  // 0.8 units
        // Corners run lower-left, lower-right, upper-right, upper-left, each as "x,y,0,0".
        for (auto [dx, dy] : {std::pair{-h, -h}, {h, -h}, {h, h}, {-h, h}})
            verts += std::to_string(cx + dx) + "," + std::to_string(cy + dy) + ",0,0\n";
        int lines = 0;
        std::string shader;
        size_t start = 0;
        const std::string& s = q.second;
        // Splits the shader string at ';' into one line each and counts them for the material's
        // line-count header.
        while (start < s.size()) {
            size_t end = s.find(';', start);
            if (end == std::string::npos) end = s.size();
            shader += s.substr(start, end - start) + "\n";
            ++lines;
            start = end + 1;
        }
        // Two triangles, (b, b+1, b+2) and (b, b+2, b+3). The six numbers after each sit at 0 or 1
        // to match each corner's place in the quad.
        int b = 4 * n;
        mats += "m" + std::to_string(n) + "\n" + std::to_string(lines) + "\n" + shader + "2\n" +
                std::to_string(b) + "," + std::to_string(b + 1) + "," + std::to_string(b + 2) + ",0,0,1,0,1,1\n" +
                std::to_string(b) + "," + std::to_string(b + 2) + "," + std::to_string(b + 3) + ",0,0,1,1,0,1\n";
        ++n;
    }
    // Zero bones, zero edges and zero animations, so all vertices hang on the model's default
    // root.
    return kvetest::ModelText("#Bones:\n0\n#Vertices:\n" + std::to_string(4 * n) + "\n" + verts + "#Edges:\n0\n" +
                              "#Materials:\n" + std::to_string(n) + "\n" + mats + "#Animations:\n0\n");
}

TEST_F(ModelDrawing, LitTexturedBlendedAndWireMaterials) {
    const char* unlitAmbient = "ambient=0,0,0,1;diffuse=1,1,1,1";
    kvnmdl* m = Load(WriteFile(
        "quads.wtf", QuadModel({{{-1, 1}, std::string(unlitAmbient) + ";color=0.5,1,1,1"},
                                {{1, 1}, std::string(unlitAmbient) + ";texture="},
                                {{-1, -1}, "ambient=0,0,0,1;diffuse=1,1,1,0.5;blend=1"},
                                {{1, -1}, std::string(unlitAmbient) + ";wire=2"}})));
    ASSERT_NE(m, nullptr) << Console();
    // Only the second quad is textured. Its shader line "texture=" names no file, so the test
    // supplies the texture itself.
    m->materials[1].materialTexture = GreenTexture();
    gTrigsDrawn = 0;
    Draw_Korvane_Mdl(m, 0, 0, 0, 0, 0, 0, 100, 0);
    // Four quads of two triangles each.
    EXPECT_EQ(gTrigsDrawn, 8ul);

    // Lit white, darkened in red by the colour through the emission term.
    Pixel lit = At(-1, 1);
    EXPECT_NEAR(lit.r, 128, 6);
    EXPECT_GE(lit.g, 250);
    EXPECT_GE(lit.b, 250);
    // Texture modulated by the lit white.
    Pixel tex = At(1, 1);
    EXPECT_LE(tex.r, 5);
    EXPECT_GE(tex.g, 250);
    // Half transparent white over black.
    Pixel glass = At(-1, -1);
    EXPECT_NEAR(glass.r, 128, 6);
    EXPECT_NEAR(glass.g, 128, 6);
    // Wire: the inside stays black (away from the diagonal), the outline is lit.
    Pixel inside = At(1.4f, -1.4f);
    EXPECT_LE(inside.r + inside.g + inside.b, 5);
    int outline = 0;
    // Column 48 is world x = 1.0. Rows 0 to 7 cover y -2 to -1.5, which crosses the quad's lower
    // edge at y -1.8, near row 3.
    for (int py = 0; py < 8; ++py) outline = std::max(outline, AtPixel(48, py).r);
    EXPECT_GE(outline, 200);
    // Drawing leaves filled polygons, depth testing, texturing and lighting on.
    GLint mode[2];
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_FILL);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(ModelDrawing, TintDarkensAndFullyTransparentBlendedMaterialsAreSkipped) {
    kvnmdl* m = Load(WriteFile("tint.wtf", QuadModel({{{-1, 0}, "ambient=0,0,0,1;diffuse=1,1,1,1"},
                                                      {{1, 0}, "ambient=1,1,1,1;diffuse=1,1,1,0;blend=1"}})));
    ASSERT_NE(m, nullptr);
    // Depth testing is on so that any depth a drawn material writes would block what follows.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    tintColor = vector_type{0.5f, 1, 1};
    Draw_Korvane_Mdl(m, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_NEAR(At(-1, 0).r, 128, 6);
    EXPECT_GE(At(-1, 0).g, 250);
    // Were the transparent material drawn, its depth would hide a red quad behind it.
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    // An unlit, untextured red quad at z -1, farther from the viewer than the model at z 0.
    glColor4f(1, 0, 0, 1);
    glBegin(GL_QUADS);
    glVertex3f(0.2f, -0.8f, -1);
    glVertex3f(1.8f, -0.8f, -1);
    glVertex3f(1.8f, 0.8f, -1);
    glVertex3f(0.2f, 0.8f, -1);
    glEnd();
    glDisable(GL_DEPTH_TEST);
    Pixel behind = At(1, 0);
    EXPECT_GE(behind.r, 250);
    EXPECT_LE(behind.g, 5);
    // A frustum-culled model draws nothing.
    glClear(GL_COLOR_BUFFER_BIT);
    Draw_Korvane_Mdl(m, 0, 0, 0, 0, 0, 0, 0, 1);
    EXPECT_LE(At(-1, 0).g, 5);
}

TEST_F(ModelDrawing, SmoothNormalsTurnWithTheBonesFlatOnesKeepTheirRestLight) {
    kvnmdl* m = Load(WriteFile("shade.wtf", QuadModel({{{-1, 0}, "ambient=0,0,0,1;diffuse=1,1,1,1;smooth=1"},
                                                       {{1, 0}, "ambient=0,0,0,1;diffuse=1,1,1,1;smooth=0"}})));
    ASSERT_NE(m, nullptr);
    m->bones[0].yang = 180;  // mirrors x: the smooth quad now lies at +1
    Draw_Korvane_Mdl(m, 0, 0, 0, 0, 0, 0, 0, 0);
    Pixel smooth = At(1, 0);
    Pixel flat = At(-1, 0);
    // The smooth quad's normals turned away from the light, and with zero ambient it is black. The
    // flat quad keeps its rest normal and full diffuse light.
    EXPECT_LE(smooth.r + smooth.g + smooth.b, 10);
    EXPECT_GE(flat.r, 250);
}

TEST_F(ModelDrawing, LuxObjectsAreDrawnUnlitInTheMaterialColour) {
    // Diffuse is black, so only an unlit path in the material colour can make the quad blue.
    kvnmdl* m = Load(WriteFile("lux.wtf", QuadModel({{{0, 0}, "diffuse=0,0,0,1;color=0,0,1,1"}})));
    ASSERT_NE(m, nullptr);
    // A local owner with lux set. The pointer is cleared at the end so the model is not left with
    // a parent that has gone out of scope.
    human_being owner{};
    owner.lux = 1;
    m->parent = &owner;
    Draw_Korvane_Mdl(m, 0, 0, 0, 0, 0, 0, 0, 0);
    Pixel p = At(0, 0);
    EXPECT_LE(p.r, 5);
    EXPECT_GE(p.b, 250);
    m->parent = nullptr;
}

TEST_F(ModelDrawing, LevelMaterialsDrawFromTheLevelArrays) {
    // One level triangle through the level draw arrays, per-corner UVs.
    float verts[9] = {-1.5f, -1.5f, 0, 1.5f, -1.5f, 0, 0, 1.5f, 0};
    float normals[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    unsigned int indices[3] = {0, 1, 2};
    float faceNormals[3] = {0, 0, 1};
    float uvs[6] = {0, 0, 1, 0, 0.5f, 1};
    // The level draw arrays are global. The test swaps in its own and restores them at the end.
    float* oldVerts = gMeshVertexArray;
    float* oldNormals = gMeshVertexNormalArray;
    gMeshVertexArray = verts;
    gMeshVertexNormalArray = normals;
    kvnmtrl mat{};
    SetMaterialDefaults(&mat);
    InterpretShaderInstruction("ambient=0,0,0,1", &mat, "test.wtf");
    InterpretShaderInstruction("diffuse=1,1,1,1", &mat, "test.wtf");
    mat.numTriangles = 1;
    mat.indices = indices;
    mat.faceNormals = faceNormals;
    mat.UVs = uvs;
    mat.mapType = 1;
    mat.materialTexture = GreenTexture();
    glEnable(GL_LIGHTING);
    MaterialToRenderer(&mat, 0);
    // (0, -0.5) lies inside the triangle, where the green texture should show.
    Pixel p = At(0, -0.5f);
    EXPECT_LE(p.r, 5);
    EXPECT_GE(p.g, 250);
    GLint mode[2];
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_FILL);
    // Clears the texture and client array state that MaterialToRenderer is expected to leave on,
    // so later tests start clean.
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    gMeshVertexArray = oldVerts;
    gMeshVertexNormalArray = oldNormals;
}

}  // namespace
