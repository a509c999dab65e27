// The diagnostics for game authors: the checker's findings with their lines,
// the FILE:LINE lines of scripts as they are loaded, never-running object
// scripts and missing files, and the scripts a game folder reaches.
#include <string>
#include <vector>

#include "script/KVE_Diagnostics.h"
#include "script_fixture.h"
#include "temp_game_folder.h"

namespace {
// The text lives in a function-local static so that the plain function-pointer hook can append to
// it. It outlasts each test, so SetUp clears it.
std::string& Diagnostics() {
    static std::string text;
    return text;
}
// Adds each message with a newline of its own. The tests then compare the whole collected text, in
// order, against one expected string.
void CaptureDiagnostic(const char* text) { Diagnostics() += std::string(text) + "\n"; }
}  // namespace

class DiagnosticsTest : public ScriptTest {
protected:
    // The base fixture is set up before the capture is cleared and hooked in. The test folder is
    // entered last. If entering it fails, the assertion stops the test before any body runs.
    void SetUp() override {
        ScriptTest::SetUp();
        Diagnostics().clear();
        toDiagnostics = CaptureDiagnostic;
        ASSERT_TRUE(game_.Enter("kve_diag_"));
    }
    // The hook is removed before the base teardown, so nothing said during teardown reaches the
    // capture. The folder is left last.
    void TearDown() override {
        toDiagnostics = nullptr;
        ScriptTest::TearDown();
        game_.Leave();
    }
    // Runs a text as the game script Data/game script.txt runs.
    void RunAsGameScript(const std::string& text) {
        // Setting the signature to the game script's path makes every runtime diagnostic of this
        // text carry the "Data/game script.txt:LINE" prefix the tests expect.
        KVE_scripter* s = Compile(text);
        KVE_CopyString(s->signature, "Data/game script.txt");
        ExecuteKVECommandScript(s);
    }

    kvetest::TempGameFolder game_;
};

// Each finding comes with the line it was found on. In the last case the trailing empty entry
// gives the text a fourth line, and the loop/endloop count mismatch is reported there.
TEST_F(DiagnosticsTest, CheckerFindingsCarryTheirLines) {
    const struct {
        const char* name;
        std::string text;
        std::string expected;  // "line: what" per finding
    } cases[] = {
        {"clean", ScriptLines({"if i,1,<,2", "seti 1,1", "endif"}), ""},
        {"stray else and a typo", ScriptLines({"seti 1,1", "else", "mkae \"box\""}),
         "2: \"else\" out of if-statement\n"
         "3: unknown command \"mkae\": not an instruction, control word or known macro\n"},
        {"counts stand at the last line", ScriptLines({"loop", "loop", "endloop", ""}),
         "4: 2 \"loop\" but 1 \"endloop\" in the script\n"},
    };
    for (const auto& c : cases) {
        std::string got;
        // The lambda captures got by reference, so every finding reported through the callback is
        // appended before the comparison.
        KVE_CheckScript(c.text.c_str(), [&](const KVE_CheckFinding& f) {
            got += std::to_string(f.line) + ": " + f.what + "\n";
        });
        EXPECT_EQ(c.expected, got) << c.name;
    }
}

TEST_F(DiagnosticsTest, LoadedAndRefreshedScriptsAreDiagnosedOnce) {
    game_.Write("Data/a.txt", "seti 1,1\nmkae \"box\"\n");
    // On a first load, the checker's findings go to the diagnostics hook with the file path
    // prefixed, while the console gets nothing.
    KVESetScript("Data/a.txt", -1);
    const std::string typo =
        "Data/a.txt:2: unknown command \"mkae\": not an instruction, control word or known macro\n";
    EXPECT_EQ(typo, Diagnostics());
    // The console of a first load stays silent, as before.
    EXPECT_EQ("", Console());

    // Refreshing the same text says nothing new on standard error; the
    // console still gets the checker's lines.
    Diagnostics().clear();
    // The same unchanged text a second time: the hook stays silent and only the console warning
    // appears.
    KVESetScript("Data/a.txt", -1);
    EXPECT_EQ("", Diagnostics());
    EXPECT_EQ("// WARNING l.2: Unknown command: mkae \"box\"\n", Console());

    // A changed text is diagnosed again.
    game_.Write("Data/a.txt", "seti 1,1\nif i,1,=,1\nelse\nelse\nendif\nendif\n");
    KVESetScript("Data/a.txt", -1);
    EXPECT_EQ("Data/a.txt:6: \"endif\" out of if-statement\nData/a.txt:6: 1 \"if\" but 2 \"endif\" in the script\n",
              Diagnostics());

    // Operand notes come among the checker's findings, in line order.
    Diagnostics().clear();
    game_.Write("Data/c.txt", "seti 17,1\nelse\nsetf 1\n");
    KVESetScript("Data/c.txt", -1);
    // Register 17 is outside the 1..16 range named in the message. setf with one field is short of
    // the two it takes. The notes are merged with the stray else in line order.
    EXPECT_EQ("Data/c.txt:1: seti: register 17 outside 1..16\n"
              "Data/c.txt:2: \"else\" out of if-statement\n"
              "Data/c.txt:3: setf: wrong number of fields (1, takes 2)\n",
              Diagnostics());

    // A macro the text defines itself is known.
    Diagnostics().clear();
    game_.Write("Data/b.txt", "Jump\nbegin Jump\nseti 1,2\nend\n");
    KVESetScript("Data/b.txt", -1);
    EXPECT_EQ("", Diagnostics());
}

TEST_F(DiagnosticsTest, ObjectScriptsThatCanNeverRun) {
    game_.Write("obj.txt", "seti 1,1\n");
    game_.Write("other.txt", "seti 1,1\n");
    selHuman = NewObject("box");
    RunAsGameScript(ScriptLines({"// attach", "script \"obj.txt\"", "script \"other\",0", "script \"obj.txt\",1",
                                 "script \"ok\",1"}));
    EXPECT_EQ(
        "Data/game script.txt:2: script \"obj.txt\" attached to an object without an event mask never runs\n"
        "Data/game script.txt:3: script \"other.txt\" attached to an object with event mask 0 never runs\n"
        "Data/game script.txt:5: script \"ok.txt\" not found (tried \"ok.txt\")\n",
        Diagnostics());
    // The later attach with a mask mends the first one.
    ASSERT_NE(selHuman->scripts, nullptr);
    EXPECT_EQ(1, selHuman->scripts->eventMask);
}

TEST_F(DiagnosticsTest, MissingFilesNameThePathTried) {
    // The macro Place is loaded from its own file and the load's diagnostics are cleared. Only the
    // findings from running the game script remain.
    game_.Write("Data/tools.txt", "begin Place\nmake \"ghost\"\nend\n");
    KVESetScript("Data/tools.txt", -1);
    Diagnostics().clear();
    RunAsGameScript(ScriptLines({"seti 1,1", "make \"crate\"", "mesh \"Meshes/floor.msh\"", "", "Place",
                                 "level \"nowhere\""}));
    EXPECT_EQ("Data/game script.txt:2: model \"crate.wtf\" not found (tried \"Models/crate.wtf\")\n"
              "Data/game script.txt:3: mesh file \"Meshes/floor.msh\" not found (tried \"Meshes/floor.msh\")\n"
              // A macro's line is placed at the line that called it.
              "Data/game script.txt:5: model \"ghost.wtf\" not found (tried \"Models/ghost.wtf\")\n"
              "Data/game script.txt:6: level folder \"nowhere\" not found (tried \"nowhere/\")\n",
              Diagnostics());
    // The console messages are those of before.
    EXPECT_NE(std::string::npos, Console().find("//Could not find model!\n"));
}

TEST_F(DiagnosticsTest, ALevelFolderWithoutItsLoadScript) {
    // The level folder exists because a file is written into it, but it has no load script. Only
    // that missing load script is reported.
    game_.Write("hall/tint", "1,1,1\n");
    RunAsGameScript(ScriptLines({"level \"hall\""}));
    EXPECT_EQ("Data/game script.txt:1: load script of level \"hall\" not found (tried \"hall/load script.txt\")\n",
              Diagnostics());
}

// Fifteen hundred distinct messages from one line. Only the first thousand are passed on, followed
// by one notice. Nothing comes after the notice.
TEST_F(DiagnosticsTest, EverNewMistakesAreToldUpToALimit) {
    // A script that loads "Sounds/1.wav", "Sounds/2.wav", ... for ever.
    for (int i = 1; i <= 1500; ++i)
        KVE_Diagnose("Data/game script.txt", 3, ("sound \"" + std::to_string(i) + ".wav\" not found").c_str());
    const std::string& all = Diagnostics();
    EXPECT_NE(std::string::npos, all.find("\"1000.wav\" not found\n(no further diagnostics: too many)\n"));
    EXPECT_EQ(std::string::npos, all.find("1001.wav"));
    // The notice ends the text: its start plus its length without the newline lands on the last
    // character, which is that final newline.
    EXPECT_EQ(all.size() - 1, all.rfind("(no further diagnostics: too many)\n") +
                                  std::string("(no further diagnostics: too many)").size());
}

TEST_F(DiagnosticsTest, TurnedOffSaysNothing) {
    // With no hook, neither the checker's findings on load nor the runtime's missing model produce
    // captured text.
    toDiagnostics = nullptr;
    game_.Write("Data/a.txt", "mkae\n");
    KVESetScript("Data/a.txt", -1);
    RunAsGameScript(ScriptLines({"make \"crate\""}));
    EXPECT_EQ("", Diagnostics());
}

TEST_F(DiagnosticsTest, ScriptsReachableFromAGameFolder) {
    game_.Write("Data/game script.txt",
                "level \"hall\"\nscript \"Data/a\"\nscript\nscript \"\"\n#script \"Data/hidden.txt\",1\n");
    game_.Write("hall/load script.txt",
                "script \"Data/a.txt\",1\nscript \"Data/gone\"\nlevel \"hall/\"\nlevel \"../up\"\nscript \"/etc/x\"\n");
    game_.Write("Data/a.txt", "begin M\nscript \"Data/in macro.TXT\"\nend\n");
    game_.Write("Data/hidden.txt", "seti 1,1\n");
    game_.Write("Data/in macro.TXT", "seti 1,1\n");
    std::vector<std::string> missing, outside;
    // Expected trace: the game script leads to hall/load script.txt, Data/a.txt, and the
    // '#'-prefixed Data/hidden.txt. The bare and empty script lines add nothing. The load script
    // repeats Data/a.txt and names its own folder again, which are not listed twice. It also names
    // Data/gone, which is missing. "../up" and the absolute "/etc/x" are listed as outside.
    // Data/a.txt's macro body leads to "in macro.TXT", whose extension is kept.
    const std::vector<std::string> found = KVE_ReachableScripts(game_.Game().c_str(), &missing, &outside);
    EXPECT_EQ((std::vector<std::string>{"Data/game script.txt", "hall/load script.txt", "Data/a.txt",
                                        "Data/hidden.txt", "Data/in macro.TXT"}),
              found);
    EXPECT_EQ(std::vector<std::string>{"Data/gone.txt"}, missing);
    EXPECT_EQ((std::vector<std::string>{"../up/load script.txt", "/etc/x.txt"}), outside);
}
