// The level's draw data, built once per mesh change and drawn through the
// culled boxes, must give the picture, the marks and the drawn count of
// marking the whole list and refilling the material arrays every frame.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "geometry_fixture.h"
#include "gl_window.h"
#include "models/KVE_Models.h"
#include "render/KVE_LevelDraw.h"
#include "script/KVE_Scripts.h"
#include "world/KVE_Culling.h"

namespace {
constexpr int kSize = 96;

struct Camera {
    const char* name;
    float x, y, z, heading, pitch;
};

class LevelDrawDataTest : public GeometryTest {
protected:
    void SetUp() override {
        GeometryTest::SetUp();
        if (!kvetest::MakeGLWindowCurrent(kSize, kSize)) GTEST_SKIP() << kvetest::GLWindowError();
        // Four materials: plain smooth, blended, flat, and one that shows
        // the triangles' own textures.
        for (const char* name : {"glass", "flat", "tiles"}) MeshEditorAddMaterial(name);
        ASSERT_EQ(gNumMaterials, 4);
        gMaterials[1].transparencyMode = 1;
        gMaterials[1].matDiffuse[3] = 0.5f;
        gMaterials[1].red = 0.2f;
        gMaterials[2].shadeModel = 0;
        gMaterials[2].green = 0.3f;
        for (int m : {0, 1, 3}) gMaterials[m].shadeModel = 1;
        glGenTextures(2, textures_);
        const unsigned char texels[2][16] = {{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255},
                                             {9, 90, 200, 255, 200, 9, 90, 255, 90, 200, 9, 255, 0, 0, 0, 255}};
        for (int k = 0; k < 2; ++k) {
            glBindTexture(GL_TEXTURE_2D, textures_[k]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels[k]);
        }
    }
    void TearDown() override {
        ForgetLevelDrawData();
        glDeleteTextures(2, textures_);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glDisable(GL_LIGHTING);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        GeometryTest::TearDown();
    }

    // n random triangles over a 40 x 40 field, of every material, some of
    // them not visible or invisible, those of the last material mostly with a
    // texture of their own.
    void AddRandomTriangles(int n, unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> at(-20.0f, 20.0f), near(-1.5f, 1.5f);
        mesh_vert* lastVert = &baseMeshVert;
        while (lastVert->next) lastVert = lastVert->next;
        level_triangle* lastTrig = &baseLT;
        while (lastTrig->next) lastTrig = lastTrig->next;
        for (int k = 0; k < n; ++k) {
            const vector_type c{at(rng), at(rng) * 0.2f, at(rng)};
            auto* t = static_cast<level_triangle*>(std::calloc(1, sizeof(level_triangle)));
            for (int i = 0; i < 3; ++i) {
                mesh_vert* v = NewEmptyMeshVert(vector_type{c.x + near(rng), c.y + near(rng), c.z + near(rng)});
                lastVert->next = v;
                lastVert = v;
                t->vertexPtrs[i] = v;
                t->u[i] = float(rng() % 3) * 0.5f;
                t->v[i] = float(rng() % 3) * 0.5f;
            }
            t->normal = GetNormalOfTrig(t->vertexPtrs[0]->pos, t->vertexPtrs[1]->pos, t->vertexPtrs[2]->pos);
            t->roverudeMaterial = int(rng() % 5);  // 4 lies beyond the table
            t->visible = rng() % 10 != 0;
            t->invisible = rng() % 10 == 0;
            if (t->roverudeMaterial == 3) t->theTexture = rng() % 3 ? textures_[rng() % 2] : 0;
            lastTrig->next = t;
            lastTrig = t;
        }
        GenerateLevelFromMesh();
    }

    // A flat grid of side x side unit cells centred on the origin, two
    // triangles a cell in rows, so that the large boxes' triangles lie along
    // their splits in list order; materials and own textures in patches.
    void AddGrid(int side) {
        mesh_vert* lastVert = &baseMeshVert;
        std::vector<mesh_vert*> at;
        for (int z = 0; z <= side; ++z)
            for (int x = 0; x <= side; ++x) {
                lastVert->next = NewMeshVertWithIndex(vector_type{float(x - side / 2), 0.0f, float(z - side / 2)},
                                                      unsigned(at.size()));
                lastVert = lastVert->next;
                at.push_back(lastVert);
            }
        level_triangle* lastTrig = &baseLT;
        auto add = [&](int x, int z, mesh_vert* a, mesh_vert* b, mesh_vert* c) {
            auto* t = static_cast<level_triangle*>(std::calloc(1, sizeof(level_triangle)));
            mesh_vert* corners[3] = {a, b, c};
            for (int i = 0; i < 3; ++i) {
                t->vertexPtrs[i] = corners[i];
                t->u[i] = float(i & 1);
                t->v[i] = float(i >> 1);
            }
            t->normal = GetNormalOfTrig(a->pos, b->pos, c->pos);
            t->roverudeMaterial = (x / 5 + z / 3) % 4;
            t->visible = 1;
            if (t->roverudeMaterial == 3) t->theTexture = (x + z) % 3 ? textures_[(x / 2) % 2] : 0;
            lastTrig->next = t;
            lastTrig = t;
        };
        for (int z = 0; z < side; ++z)
            for (int x = 0; x < side; ++x) {
                mesh_vert* a = at[size_t(z * (side + 1) + x)];
                mesh_vert* b = at[size_t(z * (side + 1) + x + 1)];
                mesh_vert* c = at[size_t((z + 1) * (side + 1) + x)];
                mesh_vert* d = at[size_t((z + 1) * (side + 1) + x + 1)];
                add(x, z, a, c, b);
                add(x, z, b, c, d);
            }
        GenerateLevelFromMesh();
    }

    static void Look(const Camera& c) {
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60.0, 1.0, 0.1, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(c.pitch, 1, 0, 0);
        glRotatef(c.heading, 0, 1, 0);
        glTranslatef(-c.x, -c.y, -c.z);
        RecalculatePlanes();
        glClearColor(0.1f, 0.1f, 0.1f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_CULL_FACE);
        glColor4f(1, 1, 1, 1);
    }

    // The frame as it was: every mark cleared, the culling, the material
    // arrays refilled from the marked triangles and drawn.
    static std::vector<unsigned char> DrawEveryFrameArrays(const Camera& c) {
        Look(c);
        MarkAllTriangles(baseLT.next, 0);
        HandleMeshCulling();
        MeshListToArray();
        DrawAllMeshMaterials();
        return kvetest::ReadFrameTopDown(kSize, kSize);
    }
    // The frame now: marks cleared through the last culled boxes (or kept
    // when the culling keeps the same boxes), the draw data of the culled
    // boxes.
    static std::vector<unsigned char> DrawThroughBoxes(const Camera& c) {
        Look(c);
        MarkLevelTrianglesInView();
        const std::vector<AABB*>* boxes = CulledBoxes();
        EXPECT_NE(boxes, nullptr) << c.name;
        if (boxes) DrawLevelMeshInBoxes(*boxes);
        return kvetest::ReadFrameTopDown(kSize, kSize);
    }
    // What the level drawing leaves for the stages after it: the current
    // normal and texture coordinate.
    static std::vector<float> CurrentAttributes() {
        std::vector<float> a(7);
        glGetFloatv(GL_CURRENT_NORMAL, a.data());
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, a.data() + 3);
        return a;
    }
    // Two frames of one view drawn now (the second keeps the first one's
    // marks and lists) give the picture, marks, count and GL state of the
    // frame as it was.
    static void ExpectFramesAsRefilling(const Camera& c) {
        const std::vector<unsigned char> before = DrawEveryFrameArrays(c);
        const std::vector<int> marks = Marks();
        const unsigned long drawn = gTrigsDrawn;
        const std::vector<float> attributes = CurrentAttributes();
        for (int frame = 0; frame < 2; ++frame) {
            EXPECT_EQ(DrawThroughBoxes(c), before) << c.name << " frame " << frame;
            EXPECT_EQ(Marks(), marks) << c.name;
            EXPECT_EQ(gTrigsDrawn, drawn) << c.name;
            EXPECT_EQ(CurrentAttributes(), attributes) << c.name;
        }
    }
    static std::vector<int> Marks() {
        std::vector<int> m;
        for (level_triangle* t = baseLT.next; t; t = t->next) m.push_back(t->marked);
        return m;
    }

    unsigned int textures_[2] = {0, 0};
};

const Camera kCameras[] = {
    {"over the middle", 0, 12, 0, 0, 90},   {"low, looking along -z", 0, 1, 18, 0, 10},
    {"from a corner", -22, 6, -22, 225, 20}, {"away from the level", 0, 2, 30, 180, 0},
    {"inside the field", 3, 0.5f, 2, 70, -5},
};

TEST_F(LevelDrawDataTest, FramesMatchRefillingTheArraysEveryFrame) {
    AddRandomTriangles(1500, 5);
    for (const Camera& c : kCameras) ExpectFramesAsRefilling(c);
}

// Frames that follow one another without anything else setting marks: a
// camera that keeps its boxes reuses the last frame's marks and lists, a
// moved camera or a changed material must not.
TEST_F(LevelDrawDataTest, ConsecutiveFramesMatchTheirOwnReference) {
    AddRandomTriangles(1500, 6);
    struct Reference {
        std::vector<unsigned char> picture;
        std::vector<int> marks;
        unsigned long drawn;
    };
    auto reference = [&](const Camera& c) {
        Reference r;
        r.picture = DrawEveryFrameArrays(c);
        r.marks = Marks();
        r.drawn = gTrigsDrawn;
        return r;
    };
    std::vector<Reference> refs;
    for (const Camera& c : kCameras) refs.push_back(reference(c));
    // The same view a hair further along: the same boxes.
    Camera nudged = kCameras[0];
    nudged.x += 0.001f;
    const Reference nudgedRef = reference(nudged);

    const size_t order[] = {0, 0, 1, 1, 1, 2, 0, 3, 4, 4, 2};
    for (size_t k : order) {
        EXPECT_EQ(DrawThroughBoxes(kCameras[k]), refs[k].picture) << kCameras[k].name;
        EXPECT_EQ(Marks(), refs[k].marks) << kCameras[k].name;
        EXPECT_EQ(gTrigsDrawn, refs[k].drawn) << kCameras[k].name;
    }
    EXPECT_EQ(DrawThroughBoxes(nudged), nudgedRef.picture);
    EXPECT_EQ(Marks(), nudgedRef.marks);

    // Materials turned flat, textured and into wide lines between two
    // frames of one view.
    auto change = [&](bool on) {
        gMaterials[0].shadeModel = on ? 0 : 1;
        gMaterials[3].mapType = on ? 1 : 0;
        gMaterials[3].materialTexture = on ? textures_[1] : 0;
        gMaterials[2].wireSize = on ? 3.0f : 0.0f;
    };
    change(true);
    const Reference changed = reference(kCameras[2]);
    DrawThroughBoxes(kCameras[1]);
    EXPECT_EQ(DrawThroughBoxes(kCameras[2]), changed.picture);
    // Back, one frame drawn, and changed again under the same view.
    change(false);
    refs[2] = reference(kCameras[2]);
    EXPECT_EQ(DrawThroughBoxes(kCameras[2]), refs[2].picture);
    change(true);
    EXPECT_EQ(DrawThroughBoxes(kCameras[2]), changed.picture);
    EXPECT_EQ(Marks(), changed.marks);
}

// The large boxes of a grid hold long rows of triangles along their splits;
// the pieces of them outside the view are not handed to GL, and the picture
// and what the drawing leaves in GL stay those of drawing every marked one.
TEST_F(LevelDrawDataTest, PiecesOutsideTheViewAreLeftOutOfTheSamePicture) {
    AddGrid(81);  // splits fall inside cells: rows of straddling triangles
    const Camera cameras[] = {
        {"over a corner", -30, 6, -30, 0, 90},
        {"low over a corner", -36, 2, -36, 135, 15},
        {"along an edge", -40, 1.5f, 0, 270, 5},
        {"over the middle", 0.5f, 3, 0.5f, 0, 90},
    };
    unsigned long leftOut = 0;
    for (const Camera& c : cameras) {
        ExpectFramesAsRefilling(c);
        EXPECT_LE(LevelTrianglesSubmitted(), gTrigsDrawn) << c.name;
        leftOut += gTrigsDrawn - LevelTrianglesSubmitted();
    }
    EXPECT_GT(leftOut, 0u);
}

TEST_F(LevelDrawDataTest, AChangedMeshIsDrawnAsChanged) {
    AddRandomTriangles(300, 8);
    const Camera& c = kCameras[0];
    DrawThroughBoxes(c);
    AddRandomTriangles(300, 9);  // regenerated: new tree, new draw data
    const std::vector<unsigned char> before = DrawEveryFrameArrays(c);
    EXPECT_EQ(DrawThroughBoxes(c), before);
    // Marks set wholesale between frames are cleared wholesale.
    MarkAllTriangles(baseLT.next, 1);
    DrawThroughBoxes(c);
    const std::vector<int> marks = Marks();
    DrawEveryFrameArrays(c);
    EXPECT_EQ(Marks(), marks);
    // Outside play mode every drawable triangle is drawn.
    Look(c);
    MarkAllTriangles(baseLT.next, 1);
    MeshListToArray();
    DrawAllMeshMaterials();
    const std::vector<unsigned char> all = kvetest::ReadFrameTopDown(kSize, kSize);
    Look(c);
    DrawWholeLevelMesh();
    EXPECT_EQ(kvetest::ReadFrameTopDown(kSize, kSize), all);
}

}  // namespace
