// Entering and leaving levels: the teardown of every level list, the load
// script that joins the game scripts and first runs in the next frame, and
// the failed load of a folder without a load script.
#include "level_fixture.h"
#include "models/KVE_ModelCache.h"
#include "render/KVE_Fonts.h"
#include "render/KVE_Textures.h"
#include "world/KVE_Mesh.h"

namespace leveltest {
namespace {

class LoadLevelTest : public LevelTest {
protected:
    // A small world: two objects (one selected, one the script target), a
    // game script, a macro, a text box, a level triangle and a level material.
    void BuildWorld() {
        // BuildWorld fills every list that ReturnToNothing must empty, and points each selection
        // global at an object so that clearing it can be checked.
        human_being* a = Make("one.wtf", "a");
        human_being* b = Make("two.wtf", "b");
        ASSERT_TRUE(a && b);
        selHuman = a;
        gHumanScriptTarget = b;
        gHitPerson = b;
        // Both bone selections point into b's model, so teardown has to clear both.
        selBone = &b->mdl->bones[1];
        gSelBone = selBone;
        // Script text uses '\r' to end a line.
        KVE_scripter* s = NewKVEScript("output \"x\"\r");
        // This replaces the game script list, so CountGameScripts sees exactly this one script.
        baseScript.next = s;
        macroScript* m = new macroScript();
        KVE_CopyString(m->name, "mac");
        baseMacro.next = m;
        textbox_type* t = new textbox_type();
        baseTextBox.next = t;
        // Three vertices are chained and appended, then one triangle is made from them, filling
        // baseMeshVert and baseLT.
        mesh_vert* v0 = NewEmptyMeshVert({0, 0, 0});
        mesh_vert* v1 = NewEmptyMeshVert({1, 0, 0});
        mesh_vert* v2 = NewEmptyMeshVert({0, 0, 1});
        v0->next = v1;
        v1->next = v2;
        AppendMeshVerts(v0);
        AppendLevelTriangles(NewLevelTriangle(v0, v1, v2));
        // The added material raises gNumMaterials above 1; ExpectEmptyWorld expects it back at 1.
        MeshEditorAddMaterial("stone");
        ASSERT_GT(gNumMaterials, 1);
        // Clearing the console and the dialog here lets tests compare only what the call under
        // test prints.
        Console().clear();
        Dialog().clear();
    }
    // After teardown, materials and bones each count 1, not 0, and gBiggestID is back at 0.
    static void ExpectEmptyWorld() {
        EXPECT_EQ(CountObjects(), 0);
        EXPECT_EQ(baseMacro.next, nullptr);
        EXPECT_EQ(baseTextBox.next, nullptr);
        EXPECT_EQ(baseLT.next, nullptr);
        EXPECT_EQ(baseMeshVert.next, nullptr);
        EXPECT_EQ(boxTree.next, nullptr);
        EXPECT_EQ(boxTree.sub1, nullptr);
        EXPECT_EQ(gNumMaterials, 1);
        EXPECT_EQ(gNumBones, 1);
        EXPECT_EQ(gBiggestID, 0);
        EXPECT_EQ(selHuman, nullptr);
        EXPECT_EQ(selBone, nullptr);
        EXPECT_EQ(gSelBone, nullptr);
        EXPECT_EQ(gHumanScriptTarget, nullptr);
        EXPECT_EQ(gHitPerson, nullptr);
    }
};

// A teardown without the full flag still removes the game scripts.
TEST_F(LoadLevelTest, ReturnToNothingEmptiesEveryLevelList) {
    BuildWorld();
    ReturnToNothing(0);
    ExpectEmptyWorld();
    EXPECT_EQ(CountGameScripts(), 0);
}

// Each pass adds a texture and a cached model. A teardown with 0 keeps them and one with 1 frees
// them; the ReturnToNothing(1) at the end of the pass clears them so the next pass starts without
// any.
TEST_F(LoadLevelTest, TexturesAndCachedModelsGoOnlyWithAFullTeardown) {
    for (int all : {0, 1}) {
        SCOPED_TRACE(all);
        // calloc leaves every other field zero or null.
        auto* texture = static_cast<textureFile*>(std::calloc(1, sizeof(textureFile)));
        KVE_CopyString(texture->fileName, "stone.png");
        texture->next = baseTexture.next;
        baseTexture.next = texture;
        InitModelCache();
        roverude_model* cached = new roverude_model{};
        cached->next = baseMesh->next;
        baseMesh->next = cached;
        BuildWorld();
        ReturnToNothing(all);
        ExpectEmptyWorld();
        EXPECT_EQ(baseTexture.next == nullptr, all == 1);
        EXPECT_EQ(baseMesh->next == nullptr, all == 1);
        ReturnToNothing(1);
    }
}

// An empty path changes nothing: objects, the script, the folder, levelChanged and the console all
// stay as they were.
TEST_F(LoadLevelTest, AnEmptyPathChangesNothing) {
    BuildWorld();
    KVE_CopyString(currentLevelFolder, "old/");
    LoadLevel("");
    EXPECT_EQ(CountObjects(), 2);
    EXPECT_EQ(CountGameScripts(), 1);
    EXPECT_EQ(levelChanged, 0);
    EXPECT_STREQ(currentLevelFolder, "old/");
    EXPECT_EQ(Console(), "");
}

// A folder with no load script still tears the world down and sets levelChanged. The folder stays
// "old/", and the console and the dialog each report the failure.
TEST_F(LoadLevelTest, AFolderWithoutLoadScriptTearsDownAndKeepsTheOldFolder) {
    BuildWorld();
    WriteFile("old/tint", "0.5, 0.25, 1.0\n");
    KVE_CopyString(currentLevelFolder, "old/");
    LoadLevel("missing/");
    ExpectEmptyWorld();
    EXPECT_EQ(CountGameScripts(), 0);
    EXPECT_EQ(levelChanged, 1);
    EXPECT_STREQ(currentLevelFolder, "old/");
    EXPECT_EQ(Console(), "//Loading level\n//Loading failed. Chosen folder is not a valid level folder.\n");
    EXPECT_EQ(Dialog(), "This is not a valid level folder:\nmissing/");
    // The tint is read again from the folder still in force.
    EXPECT_FLOAT_EQ(tintColor.y, 0.25f);
}

// The load script is added to the game scripts under its path, fall is reset, and the new folder's
// tint is read.
TEST_F(LoadLevelTest, TheLoadScriptJoinsTheGameScriptsAndRunsWithTheNextFrame) {
    BuildWorld();
    fall = 2.0f;
    WriteFile("arena/load script.txt", "seti 1,42\nmake \"one\"\n");
    WriteFile("arena/tint", "0.1, 0.2, 0.3\n");
    R().ints[0] = 0;
    LoadLevel("arena/");
    EXPECT_EQ(Console(), "//Loading level\n");
    EXPECT_STREQ(currentLevelFolder, "arena/");
    EXPECT_EQ(fall, 0.0f);
    EXPECT_FLOAT_EQ(tintColor.z, 0.3f);
    ASSERT_EQ(CountGameScripts(), 1);
    EXPECT_STREQ(baseScript.next->signature, "arena/load script.txt");
    // Nothing of the script ran while the level change is pending.
    EXPECT_EQ(R().ints[0], 0);
    EXPECT_EQ(CountObjects(), 0);

    // Clearing levelChanged lets HandleGameScripts run the load script, which sets i1 to 42 and
    // makes one object.
    levelChanged = 0;
    HandleGameScripts();
    EXPECT_EQ(R().ints[0], 42);
    EXPECT_EQ(CountObjects(), 1);
}

// Models/one.wtf has one material, while arena/Models/one.wtf is a copy of the two-material model,
// so numMaterials 2 shows the level folder's copy was chosen.
TEST_F(LoadLevelTest, ObjectModelsAreLookedUpInTheLevelFolderFirst) {
    WriteFile("arena/load script.txt", "\n");
    WriteFile("arena/Models/one.wtf", ReadFile("Models/two.wtf"));
    LoadLevel("arena/");
    human_being* h = Make("one.wtf");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->mdl->numMaterials, 2u);
}

// Both forms set levelChanged and empty the world, so a later "get" finds nothing and leaves the
// player selected. BuildWorld then restores the world for the next pass.
TEST_F(LoadLevelTest, BoomTearsDownAndNoObjectIsFoundAfterwards) {
    BuildWorld();
    for (const char* line : {"boom", "boom all"}) {
        SCOPED_TRACE(line);
        levelChanged = 0;
        Exec(line);
        EXPECT_EQ(levelChanged, 1);
        ExpectEmptyWorld();
        Exec("get \"a\"");
        EXPECT_EQ(selHuman, nullptr);
        BuildWorld();
    }
}

// The instruction adds the trailing '/' itself: "caves" becomes "caves/".
TEST_F(LoadLevelTest, LevelInstructionEntersAFolderOfTheGameFolder) {
    WriteFile("caves/load script.txt", "\n");
    Exec("level \"caves\"");
    EXPECT_STREQ(currentLevelFolder, "caves/");
    EXPECT_EQ(levelChanged, 1);
}

// A path that climbs out with ".." is refused before any teardown, and the console quotes the
// refused path.
TEST_F(LoadLevelTest, LevelInstructionRefusesFoldersOutsideTheGameFolder) {
    BuildWorld();
    Exec("level \"../elsewhere\"");
    EXPECT_EQ(CountObjects(), 2);
    EXPECT_EQ(levelChanged, 0);
    EXPECT_NE(Console().find("refused the path \"../elsewhere\""), std::string::npos) << Console();
}

}  // namespace
}  // namespace leveltest
