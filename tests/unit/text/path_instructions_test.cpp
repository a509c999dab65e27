// Every instruction that takes a path refuses one that leads out of the game
// folder, says so on the console, and touches nothing outside.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "KVE.h"
#include "engine_fixture.h"
#include "script/KVE_Scripts.h"
#include "temp_game_folder.h"
#include "sound/KVE_Sound.h"

namespace fs = std::filesystem;

namespace {

using kvetest::Console;

class PathInstructionTest : public kvetest::EngineTest {
protected:
    void SetUp() override {
        kvetest::EngineTest::SetUp();
        gFMODIsOn = 1;  // sndload acts only while sound is on
        ASSERT_TRUE(folder_.Enter("kve_paths_", "game"));
        base_ = folder_.Path();
        game_ = folder_.Game();
        outside_ = base_ / "outside";
        fs::create_directories(game_ / "Models");
        fs::create_directories(outside_ / "Models");
        fs::create_directories(outside_ / "anim");
        std::ofstream(outside_ / "anim" / "info.txt") << "1\t100\n";
        fs::create_symlink(outside_, game_ / "out_link");
    }
    void TearDown() override {
        EXPECT_TRUE(folder_.Leave());
        kvetest::EngineTest::TearDown();
    }
    kvetest::TempGameFolder folder_;
    fs::path base_, game_, outside_;
};

struct PathCase {
    void (*handler)(char*, char*);
    const char* word;
    const char* parms;  // "%s" stands for the escaping path
};

TEST_F(PathInstructionTest, EveryPathInstructionRefusesEscapes) {
    const PathCase cases[] = {
        {kveinstr_mesh, "mesh", "\"%s.obj\""},
        {kveinstr_loadtex, "loadtex", "\"%s.png\""},
        {kveinstr_loadanim, "loadanim", "1,\"%s\""},
        {kveinstr_sndload, "sndload", "\"%s.wav\",3"},
        {kveinstr_screensave, "screensave", "\"%s.png\""},
        {kveinstr_make, "make", "\"%s\",a"},
        {kveinstr_level, "level", "\"%s\""},
        {kveinstr_script, "script", "\"%s\",1"},
        {kveinstr_readtext, "readtext", "\"%s.txt\",1"},
        {kveinstr_open, "open", "\"%s.txt\",w"},
    };
    const std::string escapes[] = {"../outside/anim", "out_link/anim", (outside_ / "anim").string()};
    for (const auto& c : cases) {
        for (const auto& esc : escapes) {
            Console().clear();
            std::string parms = c.parms;
            // make looks in Models/ of the game folder, where an absolute
            // name stays inside: climb one more level instead.
            const bool make = KVE_EqualString(c.word, "make");
            if (make && esc[0] == '/') continue;
            std::string target = make ? "../" + esc : esc;
            parms.replace(parms.find("%s"), 2, target);
            char text[kLineParmsSize];
            KVE_CopyString(text, parms.c_str());
            c.handler(text, nullptr);
            EXPECT_NE(Console().find(std::string("//") + c.word + ": refused the path"), std::string::npos)
                << c.word << " " << parms << "\n" << Console();
        }
    }
    // Nothing new appeared outside the game folder.
    int entries = 0;
    for (const auto& e : fs::recursive_directory_iterator(outside_)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(3, entries);  // Models, anim, anim/info.txt
}

TEST_F(PathInstructionTest, SaveRefusesALevelFolderOutsideTheGame) {
    KVE_CopyString(currentLevelFolder, "../outside/");
    char text[] = "";
    kveinstr_save(text, nullptr);
    EXPECT_NE(Console().find("//save: refused the path"), std::string::npos) << Console();
    EXPECT_FALSE(fs::exists(outside_ / "person"));
    EXPECT_FALSE(fs::exists(outside_ / "tint"));
}

}  // namespace
