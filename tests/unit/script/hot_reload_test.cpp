// --watch's refresh of a changed file: every script loaded from it, on the
// game and on objects and under any spelling of its path, is refreshed as
// the "script" instruction refreshes one (checked, restarted), with one
// console line; other scripts and the selection stay as they were.
#include <string>

#include "script_fixture.h"
#include "shell/KVE_win_types.h"
#include "temp_game_folder.h"

class HotReloadTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        ASSERT_TRUE(folder_.Make("kve_watch_"));
        KVE_CopyString(routePath, (folder_.Path() + "/").c_str());
        savedBase_ = baseHuman;
        baseHuman = &head_;
    }
    void TearDown() override {
        head_.next = nullptr;
        baseHuman = savedBase_;
        ScriptTest::TearDown();
        folder_.Remove();
    }
    void Write(const std::string& rel, const std::string& bytes) { folder_.Write(rel, bytes); }
    kvetest::TempFolder folder_;
    human_being head_{};
    human_being* savedBase_ = nullptr;
};

TEST_F(HotReloadTest, ChangedFileRefreshesEveryScriptLoadedFromIt) {
    Write("Scripts/a.txt", "seti 1,1\n");
    Write("Scripts/b.txt", "seti 2,1\n");
    KVESetScript("Scripts/a.txt", 1);
    KVE_scripter* game = baseScript.next;
    ASSERT_NE(nullptr, game);
    human_being* crate = NewObject("crate");
    head_.next = crate;
    selHuman = crate;
    KVESetScript("./Scripts/a.txt", 3);
    KVESetScript("Scripts/b.txt", 1);
    human_being* const selected = NewObject("other");
    selHuman = selected;
    ExecuteKVECommandScript(game);
    ASSERT_EQ(1, R().ints[0]);

    Write("Scripts/a.txt", "seti 1,7\nelse\n");
    Console().clear();
    KVE_RefreshChangedFile("Scripts/a.txt");
    // Both copies were checked, and the console names the file once.
    EXPECT_EQ("// ERROR l.2: \"else\" out of if-statement\n"
              "// ERROR l.2: \"else\" out of if-statement\n"
              "// Refreshed script: Scripts/a.txt\n",
              Console());
    EXPECT_EQ(game, baseScript.next);  // the same record, new text
    EXPECT_EQ(nullptr, game->next);
    EXPECT_EQ(game->allCompiled, game->startWith);
    ExecuteKVECommandScript(game);
    EXPECT_EQ(7, R().ints[0]);
    ASSERT_NE(nullptr, crate->scripts);
    EXPECT_NE(std::string::npos, std::string(crate->scripts->contents).find("seti 1,7"));
    EXPECT_EQ(3, crate->scripts->eventMask);  // the mask stays
    ASSERT_NE(nullptr, crate->scripts->next);
    EXPECT_NE(std::string::npos, std::string(crate->scripts->next->contents).find("seti 2,1"));
    EXPECT_EQ(selected, selHuman);

    // A file no script came from: nothing happens, nothing is said.
    Write("Scripts/c.txt", "seti 3,1\n");
    Console().clear();
    KVE_RefreshChangedFile("Scripts/c.txt");
    KVE_RefreshChangedFile("notes.txt");
    EXPECT_EQ("", Console());
    EXPECT_EQ(nullptr, game->next);
}
