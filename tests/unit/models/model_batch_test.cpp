// Models drawn in batches against the same models drawn one by one: the same
// picture and the same GL state afterwards, for flat, smooth, textured,
// blended, wire, hidden and unlit materials, turned bones, a vertex on no
// bone or on two, normals the bones do not turn, many objects in one
// batch and more than one batch holds, back faces left out around and
// behind the eye; and a change to a model (pose,
// texture, vertex, colour) shows in the next batched drawing.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gl_window.h"
#include "model_fixture.h"
#include "render/KVE_ModelBatch.h"
#include "shell/KVE_win_types.h"

using kvetest::Console;

namespace {

constexpr int kSize = 96;

// A cube of side 1 on the root bone with flat red sides (+x, -x) and smooth
// textured top, bottom, front and back whose corners take other UVs on each
// side; an arm on bone 1 with a half transparent quad, a flat textured wire
// quad and a triangle that is blended and fully transparent.
std::string CubeWithArm() {
    const char* verts =
        "-330,-330,-330,0\n330,-330,-330,0\n330,330,-330,0\n-330,330,-330,0\n"
        "-330,-330,330,0\n330,-330,330,0\n330,330,330,0\n-330,330,330,0\n"
        "330,0,0,1\n990,0,0,1\n990,330,0,1\n330,330,0,1\n"
        "330,0,200,1\n990,0,200,1\n990,330,200,1\n330,330,200,1\n";
    auto tri = [](int a, int b, int c, const char* uv) {
        return std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," + uv + "\n";
    };
    const char* lo = "0,0,1,0,1,1";
    const char* hi = "0,0,1,1,0,1";
    std::string flat = "flat\n2\nambient=0.1,0.1,0.1,1\ndiffuse=1,0.3,0.3,1\n4\n" + tri(1, 2, 6, lo) +
                       tri(1, 6, 5, hi) + tri(0, 4, 7, lo) + tri(0, 7, 3, hi);
    std::string tex = "tex\n2\nsmooth=1\ntexture=\n8\n" + tri(3, 7, 6, lo) + tri(3, 6, 2, hi) + tri(0, 1, 5, lo) +
                      tri(0, 5, 4, hi) + tri(4, 5, 6, lo) + tri(4, 6, 7, hi) + tri(1, 0, 3, lo) + tri(1, 3, 2, hi);
    std::string glass = "glass\n2\ndiffuse=0.2,0.2,1,0.5\nblend=1\n2\n" + tri(8, 9, 10, lo) + tri(8, 10, 11, hi);
    std::string wire = "wire\n3\ndiffuse=1,1,0,1\nwire=2\ntexture=\n2\n" + tri(12, 13, 14, lo) + tri(12, 14, 15, hi);
    std::string hidden = "hidden\n2\ndiffuse=1,1,1,0\nblend=1\n1\n" + tri(12, 14, 15, lo);
    return kvetest::ModelText("#Bones:\n1\narm\n9,1\n#Vertices:\n16\n" + std::string(verts) +
                              "#Edges:\n0\n#Materials:\n5\n" + flat + tex + glass + wire + hidden +
                              "#Animations:\n0\n");
}

// The demo's block: one flat material, twelve triangles.
std::string Block() {
    std::string tris;
    const int t[12][3] = {{4, 5, 6}, {4, 6, 7}, {1, 0, 3}, {1, 3, 2}, {5, 1, 2}, {5, 2, 6},
                          {0, 4, 7}, {0, 7, 3}, {7, 6, 2}, {7, 2, 3}, {0, 1, 5}, {0, 5, 4}};
    for (const auto& c : t)
        tris += std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + ",0,0,1,0,1,1\n";
    return kvetest::ModelText(
        "#Bones:\n0\n#Vertices:\n8\n-330,0,-330,0\n330,0,-330,0\n330,660,-330,0\n-330,660,-330,0\n"
        "-330,0,330,0\n330,0,330,0\n330,660,330,0\n-330,660,330,0\n#Edges:\n0\n#Materials:\n1\nskin\n0\n12\n" +
        tris + "#Animations:\n0\n");
}

// Hangs vertex v on bone b too.
void AddToBone(kvnmdl* m, unsigned int b, unsigned int v) {
    kvnbone& bone = m->bones[b];
    auto* grown = new unsigned int[bone.numIndices + 1];
    std::copy(bone.indices, bone.indices + bone.numIndices, grown);
    grown[bone.numIndices] = v;
    delete[] bone.indices;
    bone.indices = grown;
    ++bone.numIndices;
}

struct Placed {
    kvnmdl* mdl;
    float x, y, z, xang, yang, zang;
};

// What the object walk leaves set in GL.
struct StateAfter {
    float normal[4], texCoord[4], colour[4], diffuse[4];
    GLint texture, polygonMode[2];
    float lineWidth;
    bool blend, lighting, texturing, depth, vertexArray, normalArray, texCoordArray;
};

StateAfter ReadState() {
    StateAfter s{};
    glGetFloatv(GL_CURRENT_NORMAL, s.normal);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, s.texCoord);
    glGetFloatv(GL_CURRENT_COLOR, s.colour);
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, s.diffuse);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture);
    glGetIntegerv(GL_POLYGON_MODE, s.polygonMode);
    glGetFloatv(GL_LINE_WIDTH, &s.lineWidth);
    s.blend = glIsEnabled(GL_BLEND);
    s.lighting = glIsEnabled(GL_LIGHTING);
    s.texturing = glIsEnabled(GL_TEXTURE_2D);
    s.depth = glIsEnabled(GL_DEPTH_TEST);
    s.vertexArray = glIsEnabled(GL_VERTEX_ARRAY);
    s.normalArray = glIsEnabled(GL_NORMAL_ARRAY);
    s.texCoordArray = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
    return s;
}

void ExpectSameState(const StateAfter& plain, const StateAfter& batched) {
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(batched.normal[k], plain.normal[k], 1e-6f) << "current normal " << k;
        EXPECT_EQ(batched.texCoord[k], plain.texCoord[k]) << "current texture coordinate " << k;
        EXPECT_EQ(batched.colour[k], plain.colour[k]) << "current colour " << k;
        EXPECT_EQ(batched.diffuse[k], plain.diffuse[k]) << "material diffuse " << k;
    }
    EXPECT_EQ(batched.texture, plain.texture);
    EXPECT_EQ(batched.polygonMode[0], plain.polygonMode[0]);
    EXPECT_EQ(batched.lineWidth, plain.lineWidth);
    EXPECT_EQ(batched.blend, plain.blend);
    EXPECT_EQ(batched.lighting, plain.lighting);
    EXPECT_EQ(batched.texturing, plain.texturing);
    EXPECT_EQ(batched.depth, plain.depth);
    EXPECT_EQ(batched.vertexArray, plain.vertexArray);
    EXPECT_EQ(batched.normalArray, plain.normalArray);
    EXPECT_EQ(batched.texCoordArray, plain.texCoordArray);
}

class ModelBatch : public kvetest::ModelTest {
protected:
    void SetUp() override {
        kvetest::ModelTest::SetUp();
        ASSERT_TRUE(kvetest::MakeGLWindowCurrent(kSize, kSize)) << kvetest::GLWindowError();
        editMode = 4;
        tintColor = vector_type{1, 0.9f, 0.9f};
        gAlpha = 1.0f;
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60.0, 1.0, 0.1, 100.0);
        glMatrixMode(GL_MODELVIEW);
        const float ambient[4] = {0.2f, 0.2f, 0.2f, 1};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        glEnable(GL_LIGHT0);
        glDepthFunc(GL_LESS);
        glEnable(GL_CULL_FACE);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // A 2 x 2 texture of four colours, so that a wrong UV shows.
        const unsigned char checks[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255};
        glGenTextures(2, textures_);
        for (unsigned int t : textures_) {
            glBindTexture(GL_TEXTURE_2D, t);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, checks);
        }
        // The second texture is plain white.
        const unsigned char white[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                         255, 255, 255, 255, 255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        glBindTexture(GL_TEXTURE_2D, 0);
        owner_.lux = 1;
    }
    void TearDown() override {
        for (kvnmdl* m : owned_) m->parent = nullptr;
        glDeleteTextures(2, textures_);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        kvetest::ModelTest::TearDown();
    }
    kvnmdl* Cube() {
        kvnmdl* m = Load(WriteFile("cube.wtf", CubeWithArm()));
        if (m) m->materials[1].materialTexture = m->materials[3].materialTexture = textures_[0];
        return m;
    }
    kvnmdl* LoadBlock() { return Load(WriteFile("block.wtf", Block())); }

    // Clears, sets the camera and the frame's state before the objects, and
    // draws them posed, one by one or batched; returns the picture.
    std::vector<unsigned char> Render(const std::vector<Placed>& objects, bool batched, StateAfter* after) {
        glClearColor(0.1f, 0.1f, 0.3f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        glRotatef(20, 1, 0, 0);
        glRotatef(-10, 0, 1, 0);
        glTranslatef(-0.3f, -1.8f, -4.0f);
        const float light[4] = {0.4f, 0.6f, 1, 0};
        glLightfv(GL_LIGHT0, GL_POSITION, light);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_TEXTURE_2D);
        glDisable(GL_COLOR_MATERIAL);
        glDisable(GL_BLEND);
        glColor4f(0.5f, 0.5f, 0.5f, 1);
        glNormal3f(0, 0, 1);
        glTexCoord2f(0.25f, 0.75f);
        glBindTexture(GL_TEXTURE_2D, 0);
        for (const Placed& o : objects) {
            PoseObjectModel2(o.mdl, o.x, o.y, o.z, o.xang, o.yang, o.zang, 0);
            if (batched)
                batch_.Draw(o.mdl, o.x, o.y, o.z, o.xang, o.yang, o.zang, 0);
            else
                Draw_Korvane_Mdl(o.mdl, o.x, o.y, o.z, o.xang, o.yang, o.zang, 0, 0);
        }
        if (batched) batch_.Finish();
        if (after) *after = ReadState();
        return kvetest::ReadFrameTopDown(kSize, kSize);
    }

    // Pixels whose colour differs by more than a rounding step.
    static int Differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        int n = 0;
        for (size_t p = 0; p < a.size(); p += 4) {
            int d = 0;
            for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(a[p + c]) - int(b[p + c])));
            if (d > 2) ++n;
        }
        return n;
    }
    // Same picture, but for a few pixels on triangle edges, where a vertex
    // placed on the CPU can round to the other side.
    static void ExpectSamePicture(const std::vector<unsigned char>& plain, const std::vector<unsigned char>& batched) {
        EXPECT_LE(Differing(plain, batched), kSize * kSize / 1000);
    }

    ModelDrawBatch batch_;
    human_being owner_{};
    unsigned int textures_[2] = {0, 0};
};

TEST_F(ModelBatch, SamePictureAndStateAsDrawingOneByOne) {
    struct Scene {
        const char* name;
        std::function<std::vector<Placed>()> objects;
        unsigned long drawCalls;  // GL draw calls of the batched walk
        bool cullBackFaces = true;
    };
    const std::vector<Scene> scenes = {
        {"one block", [&] { return std::vector<Placed>{{LoadBlock(), 0, 0, 0, 0, 30, 0}}; }, 1},
        {"blocks of one look in one call",
         [&] {
             std::vector<Placed> v;
             for (int k = 0; k < 6; ++k) v.push_back({LoadBlock(), k * 0.7f - 2, 0, -k * 1.2f, 10.0f * k, 25.0f * k, 5.0f * k});
             return v;
         },
         1},
        {"cubes turned every way, bone turned, one unlit",
         [&] {
             kvnmdl* a = Cube();
             kvnmdl* b = Cube();
             kvnmdl* c = Cube();
             b->bones[1].zang = 60;
             b->bones[1].yang = -30;
             c->parent = &owner_;
             return std::vector<Placed>{{a, -1.5f, 0.5f, 0, 15, 40, -10},
                                        {b, 1.2f, 0.3f, -1, -20, 200, 30},
                                        {c, 0, 1.5f, -2.5f, 0, 75, 0}};
         },
         // Per cube: flat, textured, glass, wire (the hidden one is skipped);
         // two cubes show the glass from behind, and no triangle of it
         // goes to GL.
         10},
        {"two cubes in one place: the second loses every depth tie",
         [&] {
             kvnmdl* a = Cube();
             kvnmdl* b = Cube();
             b->materials[0].matDiffuse[1] = 1.0f;
             return std::vector<Placed>{{a, 0, 0.5f, 0, 5, 30, 0}, {b, 0, 0.5f, 0, 5, 30, 0}};
         },
         8},
        {"a vertex on no bone",
         [&] {
             kvnmdl* a = Cube();
             a->bones[0].yang = 20;
             // The root's last vertex, 7, is moved by no bone.
             --a->bones[0].numIndices;
             return std::vector<Placed>{{a, -0.5f, 0.2f, 0.5f, -10, 60, 0}};
         },
         4},
        {"a vertex on two bones",
         [&] {
             kvnmdl* a = Cube();
             a->bones[0].yang = 20;
             a->bones[1].zang = 60;
             // Vertex 13 is moved by the root and then by the arm.
             AddToBone(a, 0, 13);
             return std::vector<Placed>{{a, -0.5f, 0.2f, 0.5f, -10, 60, 0}};
         },
         4},
        {"normals that the bones do not turn",
         [&] {
             kvnmdl* a = Cube();
             a->bones[0].yang = 50;
             a->bones[1].zang = 60;
             a->transformNormals = 0;
             return std::vector<Placed>{{a, 0, 0.5f, 0, 10, 30, 0}};
         },
         4},
        {"more triangles than one batch holds",
         [&] {
             std::vector<Placed> v;
             for (int k = 0; k < 400; ++k)
                 v.push_back({LoadBlock(), (k % 20) * 0.3f - 3, -1.0f, -(k / 20) * 0.3f, 0, 7.0f * k, 0});
             return v;
         },
         2, false},
        {"blocks around the eye and reaching behind it",
         [&] {
             // The eye is at (0.3, 1.8, 4).
             return std::vector<Placed>{{LoadBlock(), 0.3f, 1.3f, 4.2f, 0, 0, 0},
                                        {LoadBlock(), 1.0f, 1.3f, 4.0f, 0, 20, 0},
                                        {LoadBlock(), -0.2f, 1.0f, 3.3f, 10, 0, 0}};
         },
         1},
    };
    for (const Scene& s : scenes) {
        SCOPED_TRACE(s.name);
        if (s.cullBackFaces)
            glEnable(GL_CULL_FACE);
        else
            glDisable(GL_CULL_FACE);
        const std::vector<Placed> objects = s.objects();
        for (const Placed& o : objects) ASSERT_NE(o.mdl, nullptr) << Console();
        StateAfter plainState, batchedState;
        gTrigsDrawn = 0;
        const std::vector<unsigned char> plain = Render(objects, false, &plainState);
        const unsigned long plainTriangles = gTrigsDrawn;
        gTrigsDrawn = 0;
        const std::vector<unsigned char> batched = Render(objects, true, &batchedState);
        EXPECT_EQ(gTrigsDrawn, plainTriangles);
        ExpectSamePicture(plain, batched);
        ExpectSameState(plainState, batchedState);
        EXPECT_EQ(batch_.WalkDrawCalls(), s.drawCalls);
        // Something was drawn: the picture is not the cleared background.
        EXPECT_GT(Differing(plain, Render({}, false, nullptr)), 20);
    }
}

TEST_F(ModelBatch, AChangedModelShowsInTheNextDrawing) {
    struct Change {
        const char* name;
        std::function<void(kvnmdl*)> apply;
        bool block = false;  // on the demo's block instead of the cube
    };
    const std::vector<Change> changes = {
        {"pose", [](kvnmdl* m) { m->bones[1].zang = 90; }},
        {"texture", [&](kvnmdl* m) { m->materials[1].materialTexture = textures_[1]; }},
        {"vertex", [](kvnmdl* m) { m->va[3 * 6 + 1] += 0.4f; }},
        {"colour", [](kvnmdl* m) { m->materials[0].matDiffuse[1] = 1.0f; }},
        // A model of flat materials only has its vertex normals unplaced.
        {"flat to smooth", [](kvnmdl* m) { m->materials[0].shadeModel = 1; }, true},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        kvnmdl* m = c.block ? LoadBlock() : Cube();
        ASSERT_NE(m, nullptr) << Console();
        const std::vector<Placed> objects = {{m, 0, 0.5f, 0, 10, 30, 0}};
        const std::vector<unsigned char> before = Render(objects, true, nullptr);
        c.apply(m);
        const std::vector<unsigned char> batched = Render(objects, true, nullptr);
        EXPECT_GT(Differing(before, batched), 20);
        ExpectSamePicture(Render(objects, false, nullptr), batched);
    }
}

TEST_F(ModelBatch, NothingDrawnLeavesTheStateAlone) {
    kvnmdl* m = Cube();
    ASSERT_NE(m, nullptr);
    StateAfter before, after;
    Render({}, true, &before);
    gTrigsDrawn = 0;
    glClear(GL_COLOR_BUFFER_BIT);
    PoseObjectModel2(m, 0, 0, 0, 0, 0, 0, 0);
    batch_.Draw(m, 0, 0, 0, 0, 0, 0, 1);  // outside the view
    m->editing = 1;
    batch_.Draw(m, 0, 0, 0, 0, 0, 0, 0);
    batch_.Finish();
    m->editing = 0;
    after = ReadState();
    EXPECT_EQ(gTrigsDrawn, 0ul);
    EXPECT_EQ(batch_.WalkDrawCalls(), 0ul);
    ExpectSameState(before, after);
}

}  // namespace
