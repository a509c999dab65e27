// Objects made from one model file share the arrays that play only reads.
// Every instruction that changes an object's model changes that object alone:
// the change shows in its next picture, and the other objects of the file,
// and objects made later, keep the file's model and picture. Objects and
// the kept model go in any order without touching what the others use.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gl_window.h"
#include "models/model_shared_arrays.h"
#include "models/parsed_model_cache.h"
#include "objects_fixture.h"
#include "render/KVE_ModelBatch.h"
#include "render/KVE_Textures.h"

namespace {

constexpr int kSize = 64;

// The demo's block with a lid: the top four corners hang on bone "lid".
const char* kLidBox =
    "#Bones:\n1\nlid\n2,1\n"
    "#Vertices:\n8\n-330,0,-330,0\n330,0,-330,0\n330,660,-330,1\n-330,660,-330,1\n"
    "-330,0,330,0\n330,0,330,0\n330,660,330,1\n-330,660,330,1\n"
    "#Edges:\n0\n#Materials:\n2\nsides\n1\ndiffuse=1,0.4,0.2,1\n8\n"
    "4,5,6,0,0,1,0,1,1\n4,6,7,0,0,1,1,0,1\n1,0,3,0,0,1,0,1,1\n1,3,2,0,0,1,1,0,1\n"
    "5,1,2,0,0,1,0,1,1\n5,2,6,0,0,1,1,0,1\n0,4,7,0,0,1,0,1,1\n0,7,3,0,0,1,1,0,1\n"
    "ends\n2\nsmooth=1\ndiffuse=0.3,0.9,0.3,1\n4\n"
    "7,6,2,0,0,1,0,1,1\n7,2,3,0,0,1,1,0,1\n0,1,5,0,0,1,0,1,1\n0,5,4,0,0,1,1,0,1\n"
    "#Animations:\n0\n";

// The arrays that copies share, by content.
std::string SharedContent(const kvnmdl* m) {
    std::string out;
    const size_t nv = m->numVertices, slots = nv + m->numUVFixesVertices, nb = m->numBones + 1;
    kvetest::AppendArrayBytes(out, m->va, 3 * nv);
    kvetest::AppendArrayBytes(out, m->vertexNormals, 3 * slots);
    kvetest::AppendArrayBytes(out, m->boneOrder, nb);
    kvetest::AppendArrayBytes(out, m->boneParents, nb);
    for (size_t b = 0; b < nb; ++b) kvetest::AppendArrayBytes(out, m->bones[b].indices, m->bones[b].numIndices);
    for (unsigned int i = 0; i < m->numMaterials; ++i) {
        const kvnmtrl& mat = m->materials[i];
        kvnmtrl record = mat;
        record.indices = nullptr;
        record.faceNormals = nullptr;
        record.UVs = nullptr;
        kvetest::AppendArrayBytes(out, &record, 1);
        kvetest::AppendArrayBytes(out, mat.indices, 3 * size_t(mat.numTriangles));
        kvetest::AppendArrayBytes(out, mat.faceNormals, 3 * size_t(mat.numTriangles));
    }
    return out;
}

class SharedModelArrays : public kvetest::ObjectListTest {
protected:
    void SetUp() override {
        kvetest::ObjectListTest::SetUp();
        ASSERT_TRUE(kvetest::MakeGLWindowCurrent(kSize, kSize)) << kvetest::GLWindowError();
        WriteFile("Models/lidbox.wtf", kvetest::ModelText(kLidBox));
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60.0, 1.0, 0.1, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glEnable(GL_LIGHT0);
        glDisable(GL_COLOR_MATERIAL);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    void TearDown() override {
        selHuman = nullptr;
        selBone = nullptr;
        gSelBone = nullptr;
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        glBlendFunc(GL_ONE, GL_ZERO);
        kvetest::ObjectListTest::TearDown();
    }

    // The object's model alone, posed and drawn by the batch at one place.
    std::vector<unsigned char> Picture(human_being* h) {
        glClearColor(0.1f, 0.1f, 0.3f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        glTranslatef(0, -0.6f, -3.0f);
        const float light[4] = {0.4f, 0.6f, 1, 0};
        glLightfv(GL_LIGHT0, GL_POSITION, light);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        PoseObjectModel2(h->mdl, 0, 0, 0, 15, 35, 0, 0);
        batch_.Draw(h->mdl, 0, 0, 0, 15, 35, 0, 0);
        batch_.Finish();
        return kvetest::ReadFrameTopDown(kSize, kSize);
    }
    std::vector<unsigned char> Empty() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return kvetest::ReadFrameTopDown(kSize, kSize);
    }
    static int Differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        int n = 0;
        for (size_t p = 0; p + 3 < a.size(); p += 4)
            if (std::memcmp(&a[p], &b[p], 3) != 0) ++n;
        return n;
    }
    static void Run(void (*instruction)(char*, char*), const char* parms) {
        std::string line = parms;
        char result[512] = "";
        instruction(line.data(), result);
    }
    human_being* Make() { return AddHuman2("lidbox.wtf"); }

    ModelDrawBatch batch_;
};

TEST_F(SharedModelArrays, AnEditChangesTheEditedObjectAlone) {
    struct Edit {
        const char* name;
        // Edits (or clones) the selected object; returns the object changed.
        std::function<human_being*()> apply;
        // Whether the object changed keeps sharing the file's arrays.
        bool keepsSharing;
        // Whether the change shows in the picture (else in the data only).
        bool shows = true;
    };
    auto material = [](void (*instruction)(char*, char*), const char* parms) {
        return [instruction, parms] {
            Run(instruction, parms);
            return selHuman;
        };
    };
    const std::vector<Edit> edits = {
        {"diffuse", material(kveinstr_diffuse, "1,0.1,0.9,0.1,1"), false},
        {"emission", material(kveinstr_emission, "2,0.6,0,0.6,1"), false},
        {"alpha", material(kveinstr_alpha, "1,0.3"), false, false},
        {"smooth", material(kveinstr_smooth, "1,true"), false},
        {"wire", material(kveinstr_wire, "2,3"), false},
        {"shininess", material(kveinstr_shininess, "1,40"), false, false},
        {"col", material(kveinstr_col, "1,0.2,0.3,0.4"), false, false},
        {"texture animation",
         [] {
             animatedTexture& ta = gTextureAnimations[0];
             ta = animatedTexture{};
             ta.textures[0] = 7;
             ta.numFrames = 1;
             ta.isAnim = 1;
             ta.sampleRate = 100;
             Run(kveinstr_anim, "2,1,0");
             ta = animatedTexture{};
             return selHuman;
         },
         false, false},
        {"size", [] { Run(kveinstr_size, "150"); return selHuman; }, false},
        {"size3D", [] { Run(kveinstr_size3D, "100,60,180"); return selHuman; }, false},
        {"clone of a sized object",
         [] {
             Run(kveinstr_size, "70");
             kveinstr_clone(nullptr, nullptr);
             return selHuman;
         },
         false},
        {"clone at the model's own size", [] {
             human_being* source = selHuman;
             kveinstr_clone(nullptr, nullptr);
             // The clone is the file's model: only the source's place shows.
             return selHuman != source ? selHuman : nullptr;
         },
         true},
        {"bone turned", [] {
             Run(kveinstr_bone, "\"lid\"");
             Run(kveinstr_spin, "0,0,35");
             return selHuman;
         },
         true},
        {"bone moved", [] {
             Run(kveinstr_bone, "\"lid\"");
             Run(kveinstr_put, "0,0.3,0,0");
             return selHuman;
         },
         true},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        DisposeAllHumans();
        InitObjectList();
        selBone = nullptr;
        gSelBone = nullptr;
        // The first object is read from the file; the others are copies.
        human_being* first = Make();
        human_being* b = Make();
        human_being* c = Make();
        ASSERT_TRUE(first && b && c) << Console();
        EXPECT_TRUE(InSharedModelArrays(b->mdl, b->mdl->va));
        EXPECT_TRUE(InSharedModelArrays(c->mdl, c->mdl->materials[0].indices));
        const std::string fileContent = SharedContent(first->mdl);
        const std::vector<unsigned char> filePicture = Picture(c);
        ASSERT_EQ(Differing(Picture(b), filePicture), 0);
        ASSERT_GT(Differing(filePicture, Empty()), 100);  // the model is in view

        selHuman = b;
        human_being* changed = e.apply();
        ASSERT_NE(changed, nullptr);
        selBone = nullptr;
        gSelBone = nullptr;
        if (e.keepsSharing) {
            EXPECT_TRUE(InSharedModelArrays(changed->mdl, changed->mdl->va));
        } else {
            EXPECT_FALSE(InSharedModelArrays(changed->mdl, changed->mdl->va));
            EXPECT_NE(SharedContent(changed->mdl), fileContent);
        }
        // The change shows in the changed object's next picture (the clone
        // at its own size is the file's model, as its source was).
        const int changedPixels = Differing(Picture(changed), filePicture);
        if (std::string(e.name) == "clone at the model's own size") {
            EXPECT_EQ(changedPixels, 0);
        } else if (e.shows) {
            EXPECT_GT(changedPixels, 20);
        }
        // The others keep the file's model and picture, and so does an
        // object made afterwards.
        human_being* later = Make();
        ASSERT_NE(later, nullptr);
        for (human_being* h : {first, c, later}) {
            if (h == changed) continue;
            EXPECT_EQ(SharedContent(h->mdl), fileContent) << h->name;
            EXPECT_EQ(Differing(Picture(h), filePicture), 0) << h->name;
        }
    }
}

TEST_F(SharedModelArrays, ObjectsAndTheKeptModelGoInAnyOrder) {
    // Which objects go, by the order they were made (0 is read from the
    // file, 1 to 3 are copies, 2 sized and 3 coloured on its own); -1
    // forgets the kept model.
    struct Order {
        const char* name;
        std::vector<int> steps;
    };
    const std::vector<Order> orders = {
        {"first made first", {0, 1, 2, 3, -1}},
        {"last made first", {3, 2, 1, 0, -1}},
        {"kept model first", {-1, 1, 3, 0, 2}},
        {"kept model between", {2, 1, -1, 3, 0}},
    };
    for (const Order& o : orders) {
        SCOPED_TRACE(o.name);
        DisposeAllHumans();
        InitObjectList();
        ForgetParsedModels();
        std::vector<human_being*> made;
        for (int k = 0; k < 4; ++k) made.push_back(Make());
        for (human_being* h : made) ASSERT_NE(h, nullptr) << Console();
        selHuman = made[2];
        Run(kveinstr_size, "130");
        selHuman = made[3];
        Run(kveinstr_diffuse, "1,0.2,0.2,0.9,1");
        selHuman = nullptr;
        std::vector<std::vector<unsigned char>> pictures;
        for (human_being* h : made) pictures.push_back(Picture(h));
        std::vector<bool> gone(made.size(), false);
        for (int step : o.steps) {
            if (step < 0) {
                ForgetParsedModels();
            } else {
                RemoveHuman(made[step]);
                gone[step] = true;
            }
            // Those still there draw as before.
            for (size_t k = 0; k < made.size(); ++k) {
                if (!gone[k]) {
                    EXPECT_EQ(Differing(Picture(made[k]), pictures[k]), 0) << "object " << k;
                }
            }
        }
        // A model made after all that is the file's again.
        human_being* again = Make();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(Differing(Picture(again), pictures[1]), 0);
    }
}

TEST_F(SharedModelArrays, TheOnlyUserWritesInPlace) {
    human_being* a = Make();
    human_being* b = Make();
    ASSERT_TRUE(a && b);
    float* shared = b->mdl->va;
    ASSERT_TRUE(InSharedModelArrays(b->mdl, shared));
    // The kept model still uses the block: b gets arrays of its own.
    UnshareModelArrays(b->mdl);
    EXPECT_FALSE(InSharedModelArrays(b->mdl, b->mdl->va));
    EXPECT_NE(b->mdl->va, shared);
    EXPECT_EQ(SharedContent(b->mdl), SharedContent(a->mdl));
    // Once the kept model is gone, the last user keeps the block.
    human_being* c = Make();
    ASSERT_NE(c, nullptr);
    ForgetParsedModels();
    float* block = c->mdl->va;
    UnshareModelArrays(c->mdl);
    EXPECT_EQ(c->mdl->va, block);
    EXPECT_TRUE(InSharedModelArrays(c->mdl, c->mdl->va));
}

}  // namespace
