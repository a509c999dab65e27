// A script file attached to many objects is read and checked once while it
// stays unchanged; what each object gets, and what is reported, is what
// reading the file each time gives.
#include <filesystem>
#include <string>

#include "script/KVE_Diagnostics.h"
#include "script_fixture.h"
#include "temp_game_folder.h"

namespace {

std::string& Diagnostics() {
    static std::string text;
    return text;
}
void CaptureDiagnostic(const char* text) { Diagnostics() += std::string(text) + "\n"; }

class KeptScripts : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        Diagnostics().clear();
        ASSERT_TRUE(folder_.Make("kve_kept_"));
        std::filesystem::create_directories(std::filesystem::path(folder_.Path()) / "Data");
        KVE_CopyString(routePath, (std::string(folder_.Path()) + "/").c_str());
    }
    void TearDown() override {
        toDiagnostics = nullptr;
        ScriptTest::TearDown();
        folder_.Remove();
    }
    void Write(const std::string& rel, const std::string& bytes) { folder_.Write(rel, bytes); }
    // A new object with the file attached.
    human_being* Attach(const char* file, int mask) {
        selHuman = NewObject("crate");
        KVESetScript(file, mask);
        return selHuman;
    }
    kvetest::TempFolder folder_;
};

TEST_F(KeptScripts, EveryObjectGetsTheFilesTextAndItsOwnRecord) {
    Write("Data/turn.txt", "loop\nseti 1,1\nendloop\n");
    human_being* a = Attach("Data/turn.txt", 1);
    human_being* b = Attach("Data/turn.txt", 2);
    ASSERT_NE(a->scripts, nullptr);
    ASSERT_NE(b->scripts, nullptr);
    EXPECT_NE(a->scripts, b->scripts);
    EXPECT_STREQ(a->scripts->contents, "loop\rseti 1,1\rendloop\r");
    EXPECT_STREQ(b->scripts->contents, a->scripts->contents);
    // One text: the records share its compiled lines, each keeping where
    // its own passes stand.
    EXPECT_EQ(b->scripts->allCompiled, a->scripts->allCompiled);
    EXPECT_EQ(b->scripts->caller, b);
    EXPECT_EQ(b->scripts->eventMask, 2);
    EXPECT_EQ(Console(), "");

    // Rewritten at once with as many bytes: the new text.
    Write("Data/turn.txt", "loop\nseti 1,2\nendloop\n");
    human_being* c = Attach("Data/turn.txt", 1);
    EXPECT_STREQ(c->scripts->contents, "loop\rseti 1,2\rendloop\r");
    // Refreshing the first object's record reads the new text too.
    selHuman = a;
    KVESetScript("Data/turn.txt", -1);
    EXPECT_STREQ(a->scripts->contents, c->scripts->contents);

    // Gone: each attach says so.
    std::filesystem::remove(std::filesystem::path(folder_.Path()) / "Data/turn.txt");
    Attach("Data/turn.txt", 1);
    Attach("Data/turn.txt", 1);
    EXPECT_EQ(Console(), "//Error loading script: \"Data/turn.txt\"\n//Error loading script: \"Data/turn.txt\"\n");
}

TEST_F(KeptScripts, AFindingIsGivenWhenTheMacroItNamedIsGone) {
    toDiagnostics = CaptureDiagnostic;
    Write("Data/defines.txt", "begin wave\nseti 1,1\nend\n");
    Write("Data/uses.txt", "wave\n");
    Attach("Data/defines.txt", 1);
    Attach("Data/uses.txt", 1);
    EXPECT_EQ(Diagnostics(), "");
    DisposeAllMacros();
    Attach("Data/uses.txt", 1);
    EXPECT_EQ(Diagnostics(),
              "Data/uses.txt:1: unknown command \"wave\": not an instruction, control word or known macro\n");
}

}  // namespace
