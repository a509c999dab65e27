// The engine's initial state and the model precache list read at start-up.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "models/KVE_ModelCache.h"
#include "models/KVE_Models.h"
#include "shell/KVE_Frame.h"
#include "shell_fixture.h"
#include "temp_game_folder.h"
#include "world/KVE_Objects.h"

TEST_F(ShellTest, InitialStateHasIndexEngineVariablesAndListHeads) {
    // Emptying routePath gives Init a known value, which it is expected to copy into
    // currentLevelFolder.
    KVE_CopyString(routePath, "");
    KVE_Init();
    EXPECT_NE(GetKVEInstruction("quit"), nullptr);
    EXPECT_NE(GetKVEInstruction("3Dto2D"), nullptr);
    EXPECT_FLOAT_EQ(GetFloat("gameSpeed"), 1.0f);
    EXPECT_FLOAT_EQ(GetFloat("gFogEnd"), 200.0f);
    EXPECT_EQ(GetInt("gCollSlide"), 1);
    EXPECT_NE(GetVarEntry("doMouseView"), nullptr);
    ASSERT_NE(baseHuman, nullptr);
    EXPECT_EQ(baseHuman->next, nullptr);
    EXPECT_NE(baseMesh, nullptr);
    EXPECT_EQ(wasteHuman.objectType, 2);
    EXPECT_STREQ(currentLevelFolder, routePath);
    // Marker quadrics, the model-patch head, light 0 along +z.
    EXPECT_NE(boneBall, nullptr);
    for (GLUquadric* q : gLightQuadrics) EXPECT_NE(q, nullptr);
    ASSERT_NE(basePatch, nullptr);
    EXPECT_EQ(basePatch->next, nullptr);
    EXPECT_EQ(curPatch, basePatch);
    // A w of 0 makes light 0 a directional light in OpenGL's convention.
    EXPECT_EQ(LightPositions[0][2], 1.0f);
    EXPECT_EQ(LightPositions[0][3], 0.0f);
    // The default material and bone.
    ASSERT_EQ(gNumMaterials, 1);
    EXPECT_STREQ(gMaterials[0].name, "Default");
    ASSERT_EQ(gNumBones, 1);
    EXPECT_STREQ(gBones[0].signature, "None");
    EXPECT_STREQ(gBones[0].fourchars, "None");
    EXPECT_EQ(gCurBone, 0);
}

TEST_F(ShellTest, LegacyCollisionListsAreFreedAndEmptied) {
    // The list heads are plain objects and only their next chains are built from heap nodes; the
    // empty call must detach every chain and reset the platform count.
    basePlane.next = new plane_type{};
    basePlane.next->next = new plane_type{};
    baseP.next = new platfor{};
    baseWall.next = new vertWall{};
    baseQuad.next = new fourcorner{};
    gNumPlatforms = 1;
    EmptyLegacyCollisionLists();
    EXPECT_EQ(basePlane.next, nullptr);
    EXPECT_EQ(baseP.next, nullptr);
    EXPECT_EQ(baseWall.next, nullptr);
    EXPECT_EQ(baseQuad.next, nullptr);
    EXPECT_EQ(gNumPlatforms, 0);
}

TEST_F(ShellTest, SecondInitKeepsOneModelPatchHeadAndItsQuadrics) {
    KVE_Init();
    model_patch* head = basePatch;
    GLUquadric* ball = boneBall;
    // An extra patch is hung on the head between the two Init calls, and the second Init must drop
    // it while keeping the same head and quadric.
    basePatch->next = new model_patch{};
    KVE_Init();
    EXPECT_EQ(basePatch, head);
    EXPECT_EQ(basePatch->next, nullptr);
    EXPECT_EQ(boneBall, ball);
}

namespace {
class PrecacheTest : public ShellTest {
protected:
    // Each test runs inside a fresh temporary game folder that has a Models directory, where the
    // precache list is the file "cache".
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(game_.Enter("kve_precache_"));
        std::filesystem::create_directories("Models");
    }
    void TearDown() override {
        EXPECT_TRUE(game_.Leave());
        ShellTest::TearDown();
    }
    kvetest::TempGameFolder game_;
};
}  // namespace

TEST_F(PrecacheTest, MissingListIsReported) {
    ImportAllRoverudeModels();
    EXPECT_EQ(Console(), "//Model precache file was not found!\n");
}

TEST_F(PrecacheTest, ListThatIsNoPlainFileCountsAsMissing) {
    // A pipe would block the start waiting for a writer.
    ASSERT_EQ(mkfifo("cache", 0600), 0);
    // Only a plain file is read, so a pipe gives the same report as no list.
    ImportAllRoverudeModels();
    EXPECT_EQ(Console(), "//Model precache file was not found!\n");
}

TEST_F(PrecacheTest, ListStopsAtTheFirstEmptyLineAndReportsMissingModels) {
    // Reading stops at the empty line, so never.mdl is not reached, and each listed name that
    // fails to load is reported once, in list order.
    std::ofstream("cache") << "ghost.mdl\nother.mdl\n\nnever.mdl\n";
    ImportAllRoverudeModels();
    EXPECT_EQ(Console(), "//Failed to load model: ghost.mdl\n//Failed to load model: other.mdl\n");
}

TEST_F(PrecacheTest, ListWithCarriageReturnLineFeedReadsEveryName) {
    // Written in binary, the carriage returns reach the reader, which must strip them: the names
    // come out as "one" and "two", and the line holding only "\r\n" still counts as empty.
    std::ofstream("cache", std::ios::binary) << "one\r\ntwo\r\n\r\nnever\r\n";
    ImportAllRoverudeModels();
    EXPECT_EQ(Console(), "//Failed to load model: one\n//Failed to load model: two\n");
}

TEST_F(PrecacheTest, LastLineWithoutLineEndIsRead) {
    // A last name that has no line end is still read.
    std::ofstream("cache") << "first\nlast";
    ImportAllRoverudeModels();
    EXPECT_EQ(Console(), "//Failed to load model: first\n//Failed to load model: last\n");
}

TEST_F(PrecacheTest, ListedModelThatExistsIsNotReportedMissing) {
    // A one-line mesh file under Models is enough for box to load, so no failure is reported.
    std::ofstream("Models/box") << "Mesh\t1\t1\n";
    std::ofstream("cache") << "box\n";
    ImportAllRoverudeModels();
    EXPECT_EQ(Console().find("Failed to load model"), std::string::npos);
}
