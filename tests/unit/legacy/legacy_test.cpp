// The older model path: Roverude files as cached models, pose and animation
// files, the precache list and flushing the cache.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "gl_window.h"
#include "models/KVE_Legacy.h"
#include "models/KVE_ModelCache.h"
#include "script/KVE_Scripts.h"
#include "temp_game_folder.h"

namespace {

using kvetest::Reports;

const std::string kGame = std::string(KVE_TEST_DATA_DIR) + "/legacy/game/";
const std::string kModels = kGame + "Models/";

class Legacy : public kvetest::EngineTest {
protected:
    void SetUp() override {
        kvetest::EngineTest::SetUp();
        ASSERT_TRUE(folder_.Make("kve_legacy_"));
        temp_ = folder_.Path() + "/";
    }
    void TearDown() override {
        // Owned models are disposed before the engine fixture tears down and before the temporary
        // folder is removed.
        for (roverude_model* m : owned_) DisposeRoverudeModel(m);
        kvetest::EngineTest::TearDown();
        folder_.Remove();
    }
    // Returns the full path of the written file, so its result can be passed straight to Load or
    // to the pose and animation importers.
    std::string Write(const std::string& name, const std::string& text) { return folder_.Write(name, text); }
    // Loads a model file; null when the loader refuses it.
    roverude_model* Load(const std::string& path) {
        // Value-initialised, so every field starts at zero or null before the loader fills it.
        auto* m = new roverude_model{};
        // A refused model is disposed here and never recorded in owned_, so TearDown cannot
        // dispose it a second time.
        if (!LoadRoverudeModel(m, path.c_str())) {
            DisposeRoverudeModel(m);
            return nullptr;
        }
        // Only models that loaded are kept for disposal at TearDown.
        owned_.push_back(m);
        return m;
    }
    // Walks the vertex list from the sentinel's next and matches the stored index, not the list
    // position. It returns null when no vertex has that index, and callers that chain ->bone rely
    // on the vertex existing.
    static vtx_typ* VertexAt(roverude_model* m, unsigned int index) {
        for (vtx_typ* v = m->baseVertex.next; v; v = v->next)
            if (v->index == index) return v;
        return nullptr;
    }
    // baseBone is a list head whose next starts the real bones, so the head itself is not counted.
    static int CountBones(roverude_model* m) {
        int n = 0;
        for (bonus* b = m->baseBone.next; b; b = b->next) ++n;
        return n;
    }
    // Counts the bone settings of one pose the same way, starting after the pose's base head.
    static int CountTurners(pose* p) {
        int n = 0;
        for (bone_turner* t = p->base.next; t; t = t->next) ++n;
        return n;
    }
    // Created in SetUp under the "kve_legacy_" prefix and removed in TearDown.
    kvetest::TempFolder folder_;
    std::string temp_;  // the folder's path with a trailing '/'
    // Every model that Load returned, in load order; TearDown disposes each one.
    std::vector<roverude_model*> owned_;
};

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

TEST_F(Legacy, LoadsVerticesBonesTrianglesAndMaterials) {
    roverude_model* m = Load(kModels + "robot");
    ASSERT_NE(m, nullptr) << Reports();
    EXPECT_STREQ(m->signature, "robot");
    // The model remembers the folder it was read from, with the trailing '/', exactly as kModels.
    EXPECT_EQ(std::string(m->directory), kModels);
    EXPECT_EQ(m->numVertices, 6);
    EXPECT_EQ(m->numTriangles, 3);

    // Bone "None" first, then one bone per name met, linked to their parents.
    ASSERT_EQ(CountBones(m), 4);
    // The four bones are "None" followed by body, arm and head in the order their names first
    // appear.
    bonus* none = m->baseBone.next;
    EXPECT_STREQ(none->signature, "None");
    // Searching from "None", the first bone, covers the whole bone list.
    bonus* body = GetBonePtrBySignature(none, "body");
    bonus* arm = GetBonePtrBySignature(none, "arm");
    bonus* head = GetBonePtrBySignature(none, "head");
    ASSERT_TRUE(body && arm && head);
    EXPECT_EQ(body->parent, none);
    EXPECT_EQ(arm->parent, body);
    EXPECT_EQ(head->parent, body);
    // "None" is the only root; every named bone without a parent of its own hangs from it.
    EXPECT_EQ(none->parent, nullptr);
    EXPECT_EQ(arm->used, 1);

    vtx_typ* v2 = VertexAt(m, 2);
    ASSERT_NE(v2, nullptr);
    EXPECT_EQ(v2->bone, arm);
    EXPECT_EQ(v2->weight, 80);
    EXPECT_FLOAT_EQ(v2->pos.y, 1.0f);
    EXPECT_EQ(VertexAt(m, 5)->bone, none);  // no bone named
    EXPECT_EQ(VertexAt(m, 1)->weight, 100);

    // Bone extents and the model box.
    EXPECT_FLOAT_EQ(arm->leftest, 0.0f);
    EXPECT_FLOAT_EQ(arm->rightest, 1.0f);
    EXPECT_FLOAT_EQ(arm->lowest, 1.0f);
    EXPECT_FLOAT_EQ(m->newBoxMax.x, 2.0f);
    EXPECT_FLOAT_EQ(m->height, 2.0f);

    // Materials: per material the vertex indices of its triangles and the
    // UVs by vertex.
    EXPECT_EQ(m->materials[0].used, 1);
    // Material 0 holds two of the model's three triangles, giving 2 × 3 = 6 indices; material 1
    // holds the third triangle, giving 3.
    EXPECT_EQ(m->materials[0].numIndices, 6);
    // indices[3] is the first vertex of material 0's second triangle.
    EXPECT_EQ(m->materials[0].indices[3], 1u);
    EXPECT_STREQ(m->materials[1].name, "skin");
    EXPECT_EQ(m->materials[1].transparencyMode, 1);
    ASSERT_EQ(m->materials[1].numIndices, 3);
    // UVs are two floats per index entry, so uvs[2] is the u of the second entry and uvs[5] is the
    // v of the third.
    EXPECT_FLOAT_EQ(m->materials[1].uvs[2], 1.0f);  // vertex 2: u 1
    EXPECT_FLOAT_EQ(m->materials[1].uvs[5], 1.0f);  // vertex 4: v 1
    // Textured, but neither robot1.png nor robot1.bmp exists: plain.
    EXPECT_EQ(m->materials[1].mapType, 0);
    // A texture name of 0 means no GL texture was made for the material.
    EXPECT_EQ(m->materials[1].materialTexture, 0u);
    // The third material slot carries no triangles and stays unused.
    EXPECT_EQ(m->materials[2].used, 0);
}

TEST_F(Legacy, VertexNormalsAverageTheirTriangles) {
    roverude_model* m = Load(kModels + "robot");
    ASSERT_NE(m, nullptr);
    // Vertex 1 lies only on triangles of the x-y plane.
    const vector_type n1 = VertexAt(m, 1)->normal;
    // Only the magnitude is checked, because the sign of z depends on the triangles' winding.
    EXPECT_NEAR(std::fabs(n1.z), 1.0f, 1e-5f);
    EXPECT_EQ(VertexAt(m, 1)->isBoneOrStray, 0);
    // Vertex 0 lies on x-y and y-z triangles: unit length, between them.
    const vector_type n0 = VertexAt(m, 0)->normal;
    EXPECT_NEAR(n0.x * n0.x + n0.y * n0.y + n0.z * n0.z, 1.0f, 1e-5f);
    // Vertex 5 is on no triangle.
    vtx_typ* stray = VertexAt(m, 5);
    // A vertex on no triangle gets the flag 1 and a default normal of +z instead of an average.
    EXPECT_EQ(stray->isBoneOrStray, 1);
    EXPECT_FLOAT_EQ(stray->normal.z, 1.0f);
}

TEST_F(Legacy, NotARoverudeFile) {
    // The file is readable but does not have the header the loader expects.
    const std::string path = Write("plain", "Korvane Mdl\n0\n");
    EXPECT_EQ(Load(path), nullptr);
    // The report is exact: the path in double quotes and a trailing newline, with no other text.
    EXPECT_EQ(Reports(), "Not a valid roverude file: \"" + path + "\"\n");
    Reports().clear();
    // A file that does not exist is refused with the same message.
    EXPECT_EQ(Load(temp_ + "missing"), nullptr);
    EXPECT_NE(Reports().find("Not a valid roverude file"), std::string::npos);
}

TEST_F(Legacy, BrokenFilesLoadWhatIsSoundAndSayWhatWasNot) {
    struct Case {
        const char* name;
        std::string body;
        int vertices;
        int triangles;
        // std::string::find("") returns 0, so cases without a message only check the counts.
        const char* message = "";  // part of the console report
    };
    std::string manyMaterials;
    // Twelve materials with one triangle each; the expected 8 triangles and "4 extra materials"
    // show that only the first 8 materials are kept (12 − 8 = 4).
    for (int k = 0; k < 12; ++k) manyMaterials += "MATERIAL\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n0\t1\t2\n";
    std::string longName(2000, 'b');
    // Three vertices and the E line that ends the vertex part; several cases share this prefix.
    const std::string three = "0\t0\t0\t0\n1\t660\t0\t0\n2\t0\t660\t0\nE\n";
    // In "vertex numbers out of range", vertex 0 is kept while 7, −2 and the repeated 0 make up
    // the 3 bad numbers. In "unknown vertices", the triangle naming vertex 9 is dropped and the
    // sound 0 1 2 remains. A triangle cut off mid-line counts as none.
    const Case cases[] = {
        {"header only", "", 0, 0},
        {"vertex numbers out of range", "0\t0\t0\t0\n7\t1\t1\t1\n-2\t1\t1\t1\n0\t5\t5\t5\nE\nM", 1, 0,
         "3 bad vertex numbers"},
        {"unknown vertices", three + "MATERIAL\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n0\t1\t9\n0\t1\t2\nEND\n",
         3, 1, "1 unknown vertices"},
        {"garbage lines", "x\ty\n" + three + "MATERIAL\tq\n1\t2\nzz\n0\t1\t2\nUVS\n0\tx\n-1\t0\t0\n9\t1\t1\nEND\n", 3,
         1},
        {"twelve materials", three + manyMaterials + "END\n", 3, 8, "4 extra materials"},
        {"overlong bone names", "0\t0\t0\t0\t" + longName + "\t" + longName + "\nE\n", 1, 0},
        {"cut off in a material", three + "MATERIAL\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n0\t1", 3, 0},
        {"texture part", three +
                             "MATERIAL\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n0\t1\t2\nEND\nKVE_TEXTURES\n"
                             "0\t0,0\t0,0\t0,0\tts\nFILES\n0\tnothing.png\n99\tnothing.png\nbad\nUV_FIX\n1\t2\n",
         3, 1},
    };
    for (const Case& c : cases) {
        Reports().clear();
        // Every case gets the same header and the same file name, so each write replaces the last
        // case's file.
        const std::string path = Write("broken", "Mesh\t1\t1\n0\n" + c.body);
        roverude_model* m = Load(path);
        // Each broken file must still give a model, so an ASSERT stops at the first case the
        // loader refuses.
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(m->numVertices, c.vertices) << c.name;
        EXPECT_EQ(m->numTriangles, c.triangles) << c.name;
        // The "None" bone exists even when the file has no vertices at all.
        EXPECT_EQ(std::string(m->baseBone.next->signature), "None") << c.name;
        EXPECT_NE(Reports().find(c.message), std::string::npos) << c.name << ": " << Reports();
    }
}

TEST_F(Legacy, MaterialIndicesStayWithinTheirRoom) {
    std::string body = "0\t0\t0\t0\n1\t660\t0\t0\n2\t0\t660\t0\nE\n"
                       "MATERIAL\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n";
    // 2100 copies of one triangle, all in the single material.
    for (int k = 0; k < 2100; ++k) body += "0\t1\t2\n";
    body += "END\n";
    roverude_model* m = Load(Write("big", "Mesh\t1\t1\n0\n" + body));
    ASSERT_NE(m, nullptr);
    // Every triangle is counted even when its indices no longer fit in the material.
    EXPECT_EQ(m->numTriangles, 2100);
    // The expected report of 100 triangles beyond means that 2100 − 100 = 2000 triangles fill the
    // material's fixed index room, and the UVs fill theirs.
    EXPECT_EQ(m->materials[0].numIndices, kLegacyMaterialIndices);
    EXPECT_EQ(m->materials[0].numUVs, kLegacyMaterialUVs);
    EXPECT_NE(Reports().find("100 triangles beyond"), std::string::npos) << Reports();
}

// ---------------------------------------------------------------------------
// Poses and animations
// ---------------------------------------------------------------------------

TEST_F(Legacy, PlainPoseFile) {
    roverude_model* m = Load(kModels + "robot");
    ASSERT_NE(m, nullptr);
    // Poses name bones, so the model must be loaded before its pose file is read.
    ImportModelPoses(m, (kModels + "robot_poses").c_str());
    pose* stand = GetPosePtrBySignature(m->basePose.next, "stand");
    pose* wave = GetPosePtrBySignature(m->basePose.next, "wave");
    ASSERT_TRUE(stand && wave);
    // Poses are linked in the order the file lists them.
    EXPECT_EQ(stand->next, wave);
    // No pose is made under the name "*END*".
    EXPECT_EQ(GetPosePtrBySignature(m->basePose.next, "*END*"), nullptr);
    // "tail" is not a bone of the model: its line is ignored.
    ASSERT_EQ(CountTurners(stand), 2);
    bone_turner* body = stand->base.next;
    EXPECT_STREQ(body->theBone->signature, "body");
    // The test expects yang 90 and xang 0 for body, so each angle keeps its own axis field.
    EXPECT_NEAR(body->yang, 90.0f, 1e-3f);
    EXPECT_NEAR(body->xang, 0.0f, 1e-3f);
    EXPECT_EQ(body->used, 1);
    // The second turner is the next bone setting of "stand", with xang 45.
    EXPECT_NEAR(body->next->xang, 45.0f, 1e-3f);
    EXPECT_NEAR(wave->base.next->zang, 30.0f, 1e-3f);
}

TEST_F(Legacy, KVEPoseFile) {
    roverude_model* m = Load(kModels + "crate");
    ASSERT_NE(m, nullptr);
    // The crate's pose file uses the "KVE_Poses" form, which the same importer reads.
    ImportModelPoses(m, (kModels + "crate_poses").c_str());
    pose* open = GetPosePtrBySignature(m->basePose.next, "open");
    pose* shut = GetPosePtrBySignature(m->basePose.next, "shut");
    ASSERT_TRUE(open && shut);
    ASSERT_EQ(CountTurners(open), 1);  // "lid" is no bone of the crate
    const bone_turner* t = open->base.next;
    // This form sets a bone position as well as angles.
    EXPECT_FLOAT_EQ(t->ypos, 0.5f);
    EXPECT_FLOAT_EQ(t->yang, 90.0f);
    EXPECT_EQ(t->used, 1);
    // A setting can be read with its used flag at 0, as shut's is.
    EXPECT_EQ(shut->base.next->used, 0);
}

TEST_F(Legacy, AnimationTimeStampsAndPoses) {
    roverude_model* m = Load(kModels + "robot");
    ASSERT_NE(m, nullptr);
    // The owner is marked as animating with a non-null current animation; the test only checks
    // that importing animations clears both.
    human_being owner{};
    owner.animating = 1;
    owner.extra->curAnim = reinterpret_cast<pose_animation*>(&owner);
    // The model's parent link is how the importer reaches the owner.
    m->parent = &owner;
    ImportModelPoses(m, (kModels + "robot_poses").c_str());
    ImportModelAnimations(m, (kModels + "robot_anims").c_str());
    EXPECT_EQ(owner.animating, 0);
    EXPECT_EQ(owner.extra->curAnim, nullptr);

    pose_animation* greet = m->baseAnim.next;
    ASSERT_NE(greet, nullptr);
    EXPECT_STREQ(greet->signature, "greet");
    EXPECT_EQ(greet->numPoses, 3);
    EXPECT_EQ(greet->lastIndex, 0);
    // Each frame is 500 morph + 250 delay = 750, so the three frames start at 0, 750 and 1500, and
    // the whole animation lasts 3 × 750 = 2250.
    EXPECT_EQ(greet->animDuration, 2250);
    const long stamps[] = {0, 750, 1500};
    int k = 0;
    for (poseanim_frame* f = greet->baseFrame.next; f; f = f->next, ++k) {
        EXPECT_EQ(f->timeStamp, stamps[k]);
        EXPECT_EQ(f->morphTime, 500);
        EXPECT_EQ(f->delay, 250);
    }
    EXPECT_STREQ(greet->baseFrame.next->thePose->signature, "stand");
    EXPECT_STREQ(greet->baseFrame.next->next->thePose->signature, "wave");
    pose_animation* idle = greet->next;
    ASSERT_NE(idle, nullptr);
    // A frame naming a pose that does not exist keeps a null pose, and its animation is still
    // loaded.
    EXPECT_EQ(idle->baseFrame.next->thePose, nullptr);  // no pose "sit"

    // New poses replace the old ones; the frames follow them by name.
    ImportModelPoses(m, (kModels + "robot_poses").c_str());
    EXPECT_EQ(greet->baseFrame.next->thePose, GetPosePtrBySignature(m->basePose.next, "stand"));

    // A missing animation file leaves the model without animations.
    ImportModelAnimations(m, (temp_ + "none").c_str());
    // The earlier animations are removed even though the new file could not be read.
    EXPECT_EQ(m->baseAnim.next, nullptr);
}

TEST_F(Legacy, BrokenPoseAndAnimationFiles) {
    roverude_model* m = Load(kModels + "robot");
    ASSERT_NE(m, nullptr);
    // Empty, blank, unterminated, unbalanced and overlong pose texts; each one is only required
    // not to break the importers.
    const std::string files[] = {
        "",
        "\n\n\n",
        "\tbody (1,2",
        "p\n\tbody\n\tarm (a,b,c) d\n\t\n",
        "KVE_Poses",
        "KVE_Poses\np\n{\nbody 1,2\narm\n",
        "KVE_Poses\np",
        std::string(3000, 'x') + "\n\t" + std::string(3000, 'y') + " (1,1,1) 1\n",
    };
    for (const std::string& text : files) {
        // Each text is read both as a pose file and as an animation file.
        ImportModelPoses(m, Write("poses", text).c_str());
        ImportModelAnimations(m, Write("anims", text).c_str());
    }
    // Animation texts with non-numeric, negative, huge and nan values. Each import replaces the
    // model's animations, so only the last text decides what remains.
    const std::string anims[] = {"a\n", "a\nx\n", "a\n5\n0.5\n", "a\n-3\nb\n2\n1e300\n-1e300\nstand\n1\nnan\n",
                                 "a\n2000000000\n1\n1\nstand\n"};
    for (const std::string& text : anims) ImportModelAnimations(m, Write("anims", text).c_str());
    pose_animation* a = m->baseAnim.next;
    ASSERT_NE(a, nullptr);
    // The last text claims 2000000000 frames but holds one, so one pose is read.
    EXPECT_EQ(a->numPoses, 1);
    // Its times 1 and 1 give 1000 + 1000 = 2000, so the file's times are multiplied by 1000.
    EXPECT_EQ(a->animDuration, 2000);
}

TEST_F(Legacy, ManyBonesAndBoneSettingsReadInOnePass) {
    // Every vertex names a bone of its own (names cut to one signature share
    // their bone), and one pose sets the same bone many times over.
    constexpr int kCount = 50000;
    std::string body;
    // Each bone hangs from the last one.
    const std::string last = "b" + std::to_string(kCount - 1);
    for (int k = 0; k < kCount; ++k)
        body += std::to_string(k) + "\t0\t0\t0\tb" + std::to_string(k) + "\t" + last + "\n";
    // Two names of 400 'L' that differ only in their last character; cut to signature length they
    // become one name and share one bone.
    const std::string longName(400, 'L');
    body += std::to_string(kCount) + "\t0\t0\t0\t" + longName + "x\tNone\n";
    body += std::to_string(kCount + 1) + "\t0\t0\t0\t" + longName + "y\tNone\n";
    roverude_model* m = Load(Write("many", "Mesh\t1\t1\n0\n" + body + "E\n"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->numVertices, kCount + 2);
    EXPECT_EQ(CountBones(m), kCount + 2);  // "None", one per name, one for both long names
    EXPECT_EQ(VertexAt(m, kCount)->bone, VertexAt(m, kCount + 1)->bone);
    EXPECT_EQ(VertexAt(m, 7)->bone, GetBonePtrBySignature(m->baseBone.next, "b7"));
    EXPECT_EQ(VertexAt(m, 7)->bone->parent, VertexAt(m, kCount - 1)->bone);
    EXPECT_EQ(VertexAt(m, kCount - 1)->bone->parent, nullptr);  // not its own parent

    std::string poses = "p\n";
    // The same bone is set kCount times in one pose, and every line is kept as its own turner.
    for (int k = 0; k < kCount; ++k) poses += "\tb7 (0,100000,0) 90\n";
    ImportModelPoses(m, Write("many_poses", poses).c_str());
    ASSERT_NE(m->basePose.next, nullptr);
    EXPECT_EQ(CountTurners(m->basePose.next), kCount);

    // Many poses, and an animation whose every frame names the last of them.
    poses.clear();
    // Pose names with no bone lines give kCount empty poses.
    for (int k = 0; k < kCount; ++k) poses += "q" + std::to_string(k) + "\n";
    const std::string lastName = "q" + std::to_string(kCount - 1);
    std::string anims = "a\n" + std::to_string(kCount) + "\n";
    // Each frame is 0 + 0.001, which is 1 after the ×1000 scaling, so kCount frames last kCount in
    // all.
    for (int k = 0; k < kCount; ++k) anims += "0\n0.001\n" + lastName + "\n";
    ImportModelPoses(m, Write("many_poses", poses).c_str());
    ImportModelAnimations(m, Write("many_anims", anims).c_str());
    pose* lastPose = GetPosePtrBySignature(m->basePose.next, lastName.c_str());
    ASSERT_NE(lastPose, nullptr);
    ASSERT_NE(m->baseAnim.next, nullptr);
    EXPECT_EQ(m->baseAnim.next->numPoses, kCount);
    EXPECT_EQ(m->baseAnim.next->animDuration, kCount);
    // lastFrame points at the final frame, which names the last pose.
    EXPECT_EQ(m->baseAnim.next->lastFrame->thePose, lastPose);
    // Reading the poses again relinks every frame to the new poses.
    ImportModelPoses(m, Write("many_poses", poses).c_str());
    // After the re-read, the first frame points at the newly read pose of that name, not the freed
    // one.
    EXPECT_EQ(m->baseAnim.next->baseFrame.next->thePose, GetPosePtrBySignature(m->basePose.next, lastName.c_str()));
}

TEST_F(Legacy, PipesAndFoldersAreNotRead) {
    // A pipe under a model's name would block a reader waiting for a writer.
    roverude_model* m = Load(kModels + "robot");
    ASSERT_NE(m, nullptr);
    ImportModelPoses(m, (kModels + "robot_poses").c_str());
    const std::string pipe = temp_ + "pipe";
    // Creates a FIFO in the temporary folder; no writer is ever opened on it.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ImportModelPoses(m, pipe.c_str());
    // The KVE-form reader is given the pipe directly as well.
    LoadModelPosesKVE(m, pipe.c_str());
    // A folder path is offered as a pose file too.
    ImportModelPoses(m, temp_.c_str());
    EXPECT_NE(GetPosePtrBySignature(m->basePose.next, "wave"), nullptr);  // kept
    ImportModelAnimations(m, pipe.c_str());
    // As with a missing file, the unread animation file leaves no animations.
    EXPECT_EQ(m->baseAnim.next, nullptr);
    Reports().clear();
    EXPECT_EQ(Load(pipe), nullptr);
    // Loading the pipe as a model gives the same refusal report as any other invalid file.
    EXPECT_EQ(Reports(), "Not a valid roverude file: \"" + pipe + "\"\n");
}

TEST_F(Legacy, EulerAnglesOfAnAxisAndAnAngle) {
    struct Case {
        float angle, x, y, z;
        vector_type expected;
    };
    const Case cases[] = {
        {90, 1, 0, 0, {90, 0, 0}}, {90, 0, 1, 0, {0, 90, 0}}, {-30, 0, 0, 1, {0, 0, -30}},
        {45, 0, 0, 5, {0, 0, 45}}, {10, 0, 0, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const vector_type a = GetEularAngles(c.angle, c.x, c.y, c.z);
        EXPECT_NEAR(a.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(a.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(a.z, c.expected.z, 1e-3f);
    }
    // A turn about a slanted axis composes back to the same rotation of a point.
    const vector_type a = GetEularAngles(60, 1, 1, 0);
    // The point (0,0,1) is turned once by the three Euler angles about the origin and once
    // directly about the axis (1,1,0).
    const vector_type p = RotateVector(vector_type{0, 0, 1}, vector_type{0, 0, 0}, a.x, a.y, a.z);
    const vector_type q = RotateVectorArbitrary(vector_type{0, 0, 1}, vector_type{0, 0, 0}, vector_type{1, 1, 0}, 60);
    // The sum of the absolute differences over x, y and z must stay below 1e-3.
    EXPECT_NEAR(std::fabs(p.x - q.x) + std::fabs(p.y - q.y) + std::fabs(p.z - q.z), 0.0f, 1e-3f)
        << p.x << "," << p.y << "," << p.z << " vs " << q.x << "," << q.y << "," << q.z;
}

// ---------------------------------------------------------------------------
// The precache list (textures need a graphics context)
// ---------------------------------------------------------------------------

class LegacyCache : public Legacy {
protected:
    void SetUp() override {
        Legacy::SetUp();
        // Cache tests need textures, so they are skipped when no GL context can be made current.
        if (!kvetest::MakeGLWindowCurrent(160, 120)) GTEST_SKIP() << "no GL context: " << kvetest::GLWindowError();
        // Points routePath at the test game, where ImportAllRoverudeModels looks for the precache
        // list and its models.
        KVE_CopyString(routePath, kGame.c_str());
    }
    void TearDown() override {
        // The cache is flushed after every test, so the next test starts with an empty list.
        FlushModelCache();
        Legacy::TearDown();
    }
    static std::vector<roverude_model*> Cached() {
        std::vector<roverude_model*> list;
        // baseMesh may be null before any import; when it exists, its next starts the cached
        // models.
        for (roverude_model* m = baseMesh ? baseMesh->next : nullptr; m; m = m->next) list.push_back(m);
        return list;
    }
};

TEST_F(LegacyCache, ListUpToAnEmptyLineLoadsModelsWithPosesAndAnimations) {
    ImportAllRoverudeModels();
    const std::vector<roverude_model*> models = Cached();
    ASSERT_EQ(models.size(), 2u) << Reports();  // "lamp" lies behind the empty line
    EXPECT_STREQ(models[0]->signature, "robot");
    EXPECT_STREQ(models[1]->signature, "crate");
    EXPECT_EQ(Reports(), "");

    EXPECT_NE(GetPosePtrBySignature(models[0]->basePose.next, "wave"), nullptr);
    EXPECT_NE(GetPosePtrBySignature(models[1]->basePose.next, "open"), nullptr);
    const pose_animation* greet = models[0]->baseAnim.next;
    ASSERT_NE(greet, nullptr);
    // The fourth frame of greet begins at 1500.
    EXPECT_EQ(greet->baseFrame.next->next->next->timeStamp, 1500);
    const pose_animation* swing = models[1]->baseAnim.next;
    ASSERT_NE(swing, nullptr);
    EXPECT_EQ(swing->baseFrame.next->next->timeStamp, 100);
    // The crate's swing animation lasts 600.
    EXPECT_EQ(swing->animDuration, 600);

    // crate0.png is a PNG; crate1.png is missing and crate1.bmp is used.
    EXPECT_NE(models[1]->materials[0].materialTexture, 0u);
    EXPECT_NE(models[1]->materials[1].materialTexture, 0u);
    // The texture is a real GL texture while the model is cached.
    EXPECT_EQ(glIsTexture(models[1]->materials[0].materialTexture), GL_TRUE);

    const GLuint tex = models[1]->materials[0].materialTexture;
    FlushModelCache();
    EXPECT_TRUE(Cached().empty());
    // Flushing removes every cached model and deletes their GL textures.
    EXPECT_EQ(glIsTexture(tex), GL_FALSE);
}

TEST_F(LegacyCache, FlushDeletesBothTexturesOfEveryMaterial) {
    // A model whose texture part names a second texture for material 0.
    KVE_CopyString(routePath, temp_.c_str());
    // Copies crate0.png into the temporary Models folder and also as second.png at the folder's
    // root, where the FILES entry is expected to be found.
    ASSERT_EQ(std::system(("mkdir -p '" + temp_ + "Models' && cp '" + kModels + "crate0.png' '" + temp_ +
                           "Models/crate0.png' && cp '" + kModels + "crate0.png' '" + temp_ + "second.png'")
                              .c_str()),
              0);
    Write("cache", "crate\n");
    // The KVE_TEXTURES part maps material 0 to file entry 0, second.png, which becomes
    // materialTexture2.
    Write("Models/crate",
          "Mesh\t1\t1\n0\n0\t0\t0\t0\n1\t660\t0\t0\n2\t0\t660\t0\nEDGES\n"
          "MATERIAL\t0\t0\t0\t0\t1\t0\t2\t0\t0\t0\t1\t1\t1\t0\n0\t1\t2\nEND\n"
          "KVE_TEXTURES\n0\t0,0\t0,0\t0,0\t---\nFILES\n0\tsecond.png\nEND\n");
    ImportAllRoverudeModels();
    const std::vector<roverude_model*> models = Cached();
    ASSERT_EQ(models.size(), 1u) << Reports();
    const GLuint first = models[0]->materials[0].materialTexture;
    const GLuint second = models[0]->materials[0].materialTexture2;
    ASSERT_NE(first, 0u) << Reports();
    ASSERT_NE(second, 0u) << Reports();
    EXPECT_EQ(glIsTexture(second), GL_TRUE);
    FlushModelCache();
    EXPECT_TRUE(Cached().empty());
    EXPECT_EQ(glIsTexture(first), GL_FALSE);
    // Both the first and the second texture of the material are deleted by the flush.
    EXPECT_EQ(glIsTexture(second), GL_FALSE);
}

TEST_F(LegacyCache, MissingAndBrokenEntries) {
    const std::string game = temp_;
    KVE_CopyString(routePath, game.c_str());
    ImportAllRoverudeModels();
    // With no precache file, the exact report is a single line and nothing is cached.
    EXPECT_EQ(Reports(), "//Model precache file was not found!\n");
    EXPECT_TRUE(Cached().empty());

    Reports().clear();
    ASSERT_EQ(std::system(("mkdir -p '" + game + "Models'").c_str()), 0);
    // One missing model, one file that is not a mesh, and a copy of robot as the last entry,
    // written without a trailing newline.
    Write("cache", "gone\nnotmesh\nrobot");
    Write("Models/notmesh", "hello\n");
    std::string robot;
    {
        // Only the first 4096 bytes of the robot file are copied, and its pose and animation files
        // are not.
        FILE* f = std::fopen((kModels + "robot").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buf[4096];
        size_t n = std::fread(buf, 1, sizeof buf, f);
        std::fclose(f);
        robot.assign(buf, n);
    }
    Write("Models/robot", robot);
    ImportAllRoverudeModels();
    // A model file that cannot be found and one that is invalid give different reports, and
    // loading carries on past both.
    EXPECT_NE(Reports().find("//Failed to load model: gone\n"), std::string::npos) << Reports();
    EXPECT_NE(Reports().find("Not a valid roverude file: \"" + game + "Models/notmesh\"\n"), std::string::npos)
        << Reports();
    const std::vector<roverude_model*> models = Cached();
    ASSERT_EQ(models.size(), 1u);
    // No pose or animation files: none.
    EXPECT_EQ(models[0]->basePose.next, nullptr);
    EXPECT_EQ(models[0]->baseAnim.next, nullptr);
}

}  // namespace
