// Paths that game files name (model libraries and textures, the model cache
// list and its side files, animation descriptions, level files) are held to
// the game folder like the paths scripts name: one leading outside, by ".."
// or through a symbolic link, is refused with a console line naming the file
// that named it, and loading goes on without that texture or side file.
#include <GL/gl.h>

#include <filesystem>
#include <functional>

#include "geometry_fixture.h"
#include "gl_window.h"
#include "models/KVE_Import.h"
#include "models/KVE_ModelCache.h"
#include "models/KVE_Models.h"
#include "render/KVE_Textures.h"
#include "script/KVE_Scripts.h"
#include "shell/KVE_win_types.h"
#include "world/KVE_Level.h"

namespace fs = std::filesystem;

namespace {

class ConfinementTest : public GeometryTest {
protected:
    void SetUp() override {
        GeometryTest::SetUp();
        if (!kvetest::MakeGLWindowCurrent(64, 64)) GTEST_SKIP() << kvetest::GLWindowError();
        ASSERT_TRUE(game_.Enter("kve_confine_", "game"));
        routePath[0] = '\0';  // the player's game folder: the working directory
        outside_ = game_.Path() + "/outside";
        fs::create_directories(outside_);
        fs::copy_file(Fixture("tex.png"), outside_ + "/tex.png");
        fs::copy_file(Fixture("tex.png"), outside_ + "/tex 01.png");
    }
    void TearDown() override {
        GeometryTest::TearDown();  // frees the textures while the context is current
        game_.Leave();
    }
    // Writes a file into the game folder (the working directory).
    static void Put(const std::string& name, const std::string& text) {
        if (fs::path(name).has_parent_path()) fs::create_directories(fs::path(name).parent_path());
        FILE* f = std::fopen(name.c_str(), "wb");
        ASSERT_NE(f, nullptr) << name;
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    static void CopyFixture(const std::string& fixture, const std::string& name) {
        fs::copy_file(Fixture(fixture), name, fs::copy_options::overwrite_existing);
    }
    // A link in the game folder to a file outside it.
    void LinkOutside(const std::string& name, const std::string& target = "tex.png") {
        fs::remove(name);
        fs::create_symlink(outside_ + "/" + target, name);
    }
    bool Refused(const std::string& namedBy, const std::string& path) const {
        return ConsoleHas("//" + namedBy + ": refused the path \"" + path + "\", which leads outside the game folder.");
    }
    static unsigned CacheSize() {
        unsigned n = 0;
        for (textureFile* t = baseTexture.next; t; t = t->next) ++n;
        return n;
    }
    static unsigned LevelTriangles() {
        unsigned n = 0;
        for (level_triangle* t = baseLT.next; t; t = t->next) ++n;
        return n;
    }
    static std::string Console() {
        std::string all;
        for (const std::string& s : console) all += s;
        return all;
    }

    kvetest::TempGameFolder game_;
    std::string outside_;
};

char* Text(std::string& s) { return s.data(); }

// The importers of outside formats: the file still merges its triangles,
// without the refused texture or library.
TEST_F(ConfinementTest, ImportersRefuseLibrariesAndTexturesOutside) {
    const std::string obj = "v 0 0 0\nv 660 0 0\nv 0 660 0\nusemtl skin\nf 1 2 3\n";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string file;     // the model file imported
        std::string namedBy;  // the file named in the refusal
        std::string path;     // the refused path
    } cases[] = {
        {"OBJ library by ..", [&] { Put("m.obj", "mtllib ../outside/lib.mtl\n" + obj); }, "m.obj", "m.obj",
         "../outside/lib.mtl"},
        {"MTL texture by ..",
         [&] {
             Put("m.obj", "mtllib m.mtl\n" + obj);
             Put("m.mtl", "newmtl skin\nmap_Kd ../outside/tex.png\n");
         },
         "m.obj", "m.mtl", "../outside/tex.png"},
        {"MTL texture through a link",
         [&] {
             Put("m.obj", "mtllib m.mtl\n" + obj);
             Put("m.mtl", "newmtl skin\nmap_Kd ./tex.png\n");
             LinkOutside("tex.png");
         },
         "m.obj", "m.mtl", "tex.png"},
        {"3DS texture through a link",
         [&] {
             CopyFixture("tri.3ds", "tri.3ds");
             LinkOutside("tex.png");
         },
         "tri.3ds", "tri.3ds", "tex.png"},
        {"Ridevuda material texture through a link",
         [&] {
             CopyFixture("boat.coa", "boat.coa");
             LinkOutside("boat.coa2.png");
         },
         "boat.coa", "boat.coa", "boat.coa2.png"},
        {"Roverude mesh texture entry through a link",
         [&] {
             CopyFixture("level.msh", "level.msh");
             LinkOutside("tex.png");
         },
         "level.msh", "level.msh", "tex.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetEngine();
        routePath[0] = '\0';
        for (const char* f : {"m.obj", "m.mtl", "tex.png", "tri.3ds", "boat.coa", "boat.coa2.png", "level.msh"})
            fs::remove(f);
        c.make();
        std::string file = c.file;
        if (c.file == "level.msh")
            LoadTrianglesFromRoverudeModel(Text(file), 1.0f, 0);
        else
            ImportModelWithAutoDetect(Text(file), 1.0f);
        EXPECT_TRUE(Refused(c.namedBy, c.path)) << Console();
        EXPECT_GT(LevelTriangles(), 0u) << Console();
        EXPECT_EQ(CacheSize(), 0u);
    }
}

TEST_F(ConfinementTest, NativeModelTextureLineOutsideLeavesTheMaterialPlain) {
    const std::string model =
        "Korvane Mdl\n0\n#Author: \n#Date: \n#Notes: \n#PNG: 0\n\n#Bones:\n0\n#Vertices:\n3\n0,0,0,0\n660,0,0,0\n"
        "0,660,0,0\n#Edges:\n0\n#Materials:\n2\nout\n1\ntexture=../outside/tex.png\n1\n0,1,2,0,0,1,0,0,1\n"
        "in\n1\ntexture=pics/tex.png\n1\n0,1,2,0,0,1,0,0,1\n";
    Put("m.wtf", model);
    fs::create_directories("pics");
    CopyFixture("tex.png", "pics/tex.png");
    kvnmdl* m = new kvnmdl();
    ASSERT_EQ(Load_Korvane_Mdl("m.wtf", m), 1) << Console();
    EXPECT_TRUE(Refused("m.wtf", "../outside/tex.png")) << Console();
    EXPECT_EQ(m->materials[0].mapType, 0);
    EXPECT_EQ(m->materials[0].materialTexture, 0u);
    EXPECT_EQ(m->materials[1].mapType, 1);
    EXPECT_NE(m->materials[1].materialTexture, 0u);
    Dispose_Korvane_Mdl(m);

    // The same file merged into the level.
    console.clear();
    Import_Korvane_Mdl("m.wtf", 1.0f);
    EXPECT_TRUE(Refused("m.wtf", "../outside/tex.png")) << Console();
    EXPECT_EQ(LevelTriangles(), 2u);
}

// The model cache list: a line leading outside is refused and the next line
// still loads; side files and material pictures that are links outside are
// left out, the model loads without them.
TEST_F(ConfinementTest, ModelCacheLinesAndSideFilesStayInside) {
    fs::copy(std::string(KVE_TEST_DATA_DIR) + "/legacy/game/Models", "Models", fs::copy_options::recursive);
    fs::copy_file(Fixture("level.msh"), outside_ + "/ghost");
    Put("cache", "../../outside/ghost\ncrate\n");
    LinkOutside("Models/crate_poses", "tex.png");
    LinkOutside("Models/crate0.png", "tex.png");
    ImportAllRoverudeModels();
    EXPECT_TRUE(Refused("cache", "Models/../../outside/ghost")) << Console();
    EXPECT_TRUE(Refused("cache", "Models/crate_poses")) << Console();
    EXPECT_TRUE(Refused("Models/crate", "Models/crate0.png")) << Console();
    ASSERT_NE(baseMesh->next, nullptr) << Console();
    EXPECT_EQ(baseMesh->next->next, nullptr);
    EXPECT_EQ(baseMesh->next->basePose.next, nullptr);
}

TEST_F(ConfinementTest, AnimationFramesNamedOutsideAreLeftEmpty) {
    Put("anim/info.txt", "1\n100\n../../outside/tex\n");
    animatedTexture anim{};
    LoadAnimationFromFolder("anim", &anim);
    EXPECT_TRUE(Refused("anim/info.txt", "anim/../../outside/tex 01.png")) << Console();
    EXPECT_EQ(anim.textures[0], 0u);

    console.clear();
    fs::remove("anim/info.txt");
    fs::create_symlink(outside_ + "/info.txt", "anim/info.txt");
    Put(outside_ + "/info.txt", "1\n100\ntex\n");
    LoadAnimationFromFolder("anim", &anim);
    EXPECT_TRUE(Refused("loadanim", "anim/info.txt")) << Console();
    EXPECT_EQ(anim.isAnim, 0);
}

// A level folder inside the game folder whose load script or tint is a link
// to a file outside: neither is read.
TEST_F(ConfinementTest, LevelFilesThatLeadOutsideAreNotRead) {
    Put(outside_ + "/load script.txt", "loop\nendloop\n");
    Put(outside_ + "/tint", "0.5, 0.25, 0.125\n");
    fs::create_directories("lvl");
    fs::create_symlink(outside_ + "/load script.txt", "lvl/load script.txt");
    LoadLevel("lvl/");
    EXPECT_TRUE(Refused("level", "lvl/load script.txt")) << Console();
    EXPECT_STRNE(currentLevelFolder, "lvl/");

    console.clear();
    fs::remove("lvl/load script.txt");
    Put("lvl/load script.txt", "loop\nendloop\n");
    fs::create_symlink(outside_ + "/tint", "lvl/tint");
    baseCol1 = baseCol2 = baseCol3 = 1.0f;
    LoadLevel("lvl/");
    EXPECT_STREQ(currentLevelFolder, "lvl/");
    EXPECT_TRUE(Refused("level", "lvl/tint")) << Console();
    EXPECT_EQ(baseCol1, 1.0f);
}

}  // namespace
