// The system instructions and the paths of screensave and sndload, which
// stay inside the game folder.
#include <unistd.h>

#include <filesystem>

#include "shell_fixture.h"
#include "temp_game_folder.h"
#include "sound/KVE_Sound.h"

namespace {
class SystemInstructionTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The game folder inside a root, to see that nothing lands beside it.
        ASSERT_TRUE(root_.Enter("kve_sys_", "game"));
    }
    void TearDown() override {
        EXPECT_TRUE(root_.Leave());
        ShellTest::TearDown();
    }
    kvetest::TempGameFolder root_;
};
}  // namespace

TEST_F(SystemInstructionTest, QuitEndsTheLoopAfterTheFrame) {
    char parms[] = "";
    kveinstr_quit(parms, nullptr);
    EXPECT_EQ(doIdle, 0);
}

TEST_F(SystemInstructionTest, PathsLeavingTheGameFolderAreRefused) {
    screenRect = {0, 0, 8, 8};
    const char* escapes[] = {"\"../outside.png\"", "\"/tmp/kve_abs_shot.png\""};
    for (const char* e : escapes) {
        char parms[64];
        KVE_CopyString(parms, e);
        Console().clear();
        kveinstr_screensave(parms, nullptr);
        EXPECT_NE(Console().find("screensave"), std::string::npos) << e;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(root_ / "outside.png")));
    EXPECT_FALSE(std::filesystem::exists("/tmp/kve_abs_shot.png"));

    gFMODIsOn = 1;
    Console().clear();
    char parms[] = "\"../secret.wav\",1";
    kveinstr_sndload(parms, nullptr);
    EXPECT_NE(Console().find("sndload"), std::string::npos);
}
