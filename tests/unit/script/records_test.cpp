// Script files: loading with the size limit and line ends, attaching to the
// game or an object, refreshing by signature, disposing.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "script_fixture.h"
#include "temp_game_folder.h"

namespace fs = std::filesystem;

// Each test gets a fresh temporary folder with a Data subfolder. routePath is set to that folder
// plus a slash, so script names given relative to it resolve inside it.
class RecordsTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        ASSERT_TRUE(folder_.Make("kve_script_"));
        dir_ = folder_.Path();
        fs::create_directories(dir_ / "Data");
        KVE_CopyString(routePath, (dir_.string() + "/").c_str());
    }
    void TearDown() override {
        ScriptTest::TearDown();
        folder_.Remove();
    }
    std::string Write(const std::string& rel, const std::string& bytes) { return folder_.Write(rel, bytes); }
    kvetest::TempFolder folder_;
    fs::path dir_;  // the folder's path
};

TEST_F(RecordsTest, LoadScriptAppliesTheSizeLimit) {
    std::string ok(kScriptMaxChars, 'x');
    std::string path = Write("Data/ok.txt", ok);
    KVE_scripter* s = LoadScript(path.c_str());
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(s, baseScript.next);
    // The signature is the path relative to routePath, although the full path was passed in.
    EXPECT_STREQ("Data/ok.txt", s->signature);
    EXPECT_TRUE(Dialog().empty());

    // One byte over kScriptMaxChars is refused with a dialog, and no record is created.
    std::string big = Write("Data/big.txt", ok + "y");
    EXPECT_EQ(nullptr, LoadScript(big.c_str()));
    EXPECT_EQ("The script \"" + big +
                  "\" exceeds the 8K (9192 characters) limit! Please devide your script into smaller scripts.",
              Dialog());
    // The refused load adds nothing behind the first record.
    EXPECT_EQ(nullptr, s->next);
}

TEST_F(RecordsTest, LimitCountsBothBytesOfCrLf) {
    std::string text;
    while (text.size() < static_cast<size_t>(kScriptMaxChars)) text += "a\r\n";  // 9192 bytes + 1
    // The limit is applied to raw bytes: this file is refused although converting CRLF to CR would
    // shrink it below the limit.
    text.resize(kScriptMaxChars + 1);
    EXPECT_EQ(nullptr, LoadScript(Write("Data/crlf.txt", text).c_str()));
    EXPECT_FALSE(Dialog().empty());
}

TEST_F(RecordsTest, MissingFileIsSilentForLoadScript) {
    // LoadScript stays quiet on a missing file. KVESetScript is the one that reports it.
    EXPECT_EQ(nullptr, LoadScript((dir_ / "nope.txt").string().c_str()));
    EXPECT_TRUE(Dialog().empty());
    EXPECT_TRUE(Console().empty());
}

TEST_F(RecordsTest, LineEndsBecomeSingleCr) {
    for (const char* bytes : {"seti 1,1\nseti 2,2\n", "seti 1,1\r\nseti 2,2\r\n", "seti 1,1\rseti 2,2\r"}) {
        KVE_scripter* s = LoadScript(Write("Data/ends.txt", bytes).c_str());
        ASSERT_NE(nullptr, s);
        EXPECT_STREQ("seti 1,1\rseti 2,2\r", s->contents) << bytes;
        // Clears the game list so each round's load starts from an empty list.
        DisposeAllGameScripts();
    }
}

TEST_F(RecordsTest, SetScriptAppendsToTheGameAndRefreshesBySignature) {
    Write("Data/a.txt", "seti 1,1\n");
    // With no selected object, the script joins the game list with mask 5 and a null caller, and
    // scriptPtr moves to it.
    KVESetScript("Data/a.txt", 5);
    KVE_scripter* s = baseScript.next;
    ASSERT_NE(nullptr, s);
    EXPECT_STREQ("Data/a.txt", s->signature);
    EXPECT_EQ(5, s->eventMask);
    EXPECT_EQ(nullptr, s->caller);
    EXPECT_EQ(s, scriptPtr);

    ExecuteKVECommandScript(s);
    // This script has no loop, so one run finishes it and startWith becomes null.
    EXPECT_EQ(nullptr, s->startWith);
    Write("Data/a.txt", "seti 1,2\nelse\n");
    // A negative mask with the same signature reloads the existing record in place. The text is
    // checked on refresh, and the reported error does not stop the new "seti 1,2" from running.
    KVESetScript("Data/a.txt", -1);
    EXPECT_EQ(s, baseScript.next);
    EXPECT_EQ(nullptr, s->next);
    EXPECT_EQ(5, s->eventMask);  // a negative mask keeps the first one
    EXPECT_EQ(s->allCompiled, s->startWith);  // runs again from the top
    EXPECT_EQ("// ERROR l.2: \"else\" out of if-statement\n", Console());  // checked on refresh
    ExecuteKVECommandScript(s);
    EXPECT_EQ(2, R().ints[0]);
}

TEST_F(RecordsTest, SetScriptOnObjectKeepsMaskZeroUntilGiven) {
    human_being* h = NewObject("crate");
    selHuman = h;
    Write("Data/obj.txt", "seti 1,1\n");
    // On an object's first attach, a negative mask gives mask 0. The record goes to the object,
    // and the game list stays empty.
    KVESetScript("Data/obj.txt", -1);
    ASSERT_NE(nullptr, h->scripts);
    EXPECT_EQ(0, h->scripts->eventMask);
    EXPECT_EQ(h, h->scripts->caller);
    EXPECT_EQ(nullptr, baseScript.next);
    // The same file again updates the object's one record and sets its mask to 2.
    KVESetScript("Data/obj.txt", 2);
    EXPECT_EQ(nullptr, h->scripts->next);
    EXPECT_EQ(2, h->scripts->eventMask);
    EXPECT_TRUE(Console().empty());  // nothing to report on a clean refresh
}

TEST_F(RecordsTest, SetScriptReportsMissingFiles) {
    KVESetScript("Data/missing.txt", 1);
    // For the game, the message shows the full path under routePath. For an object, it shows the
    // name as given.
    EXPECT_EQ("//Error loading script: \"" + dir_.string() + "/Data/missing.txt\"\n", Console());
    Console().clear();
    selHuman = NewObject("crate");
    KVESetScript("Data/missing.txt", 1);
    EXPECT_EQ("//Error loading script: \"Data/missing.txt\"\n", Console());
    EXPECT_EQ(nullptr, selHuman->scripts);
}

TEST_F(RecordsTest, SetScriptRefusesLongFilesForBothTargets) {
    Write("Data/long.txt", std::string(kScriptMaxChars + 1, 'x'));
    KVESetScript("Data/long.txt", 1);
    selHuman = NewObject("crate");
    KVESetScript("Data/long.txt", 1);
    EXPECT_EQ(nullptr, baseScript.next);
    EXPECT_EQ(nullptr, selHuman->scripts);
    std::string one = "The script \"" + dir_.string() +
                      "/Data/long.txt\" exceeds the 8K (9192 characters) limit! Please devide your script into "
                      "smaller scripts.";
    // Each target refuses the file and shows the dialog once, so the text appears twice.
    EXPECT_EQ(one + one, Dialog());
}

TEST_F(RecordsTest, RemoveHumanScriptsEmptiesTheList) {
    human_being* h = NewObject("crate");
    Attach(h, ScriptLines({"seti 1,1"}), 1);
    Attach(h, ScriptLines({"seti 1,2"}), 1);
    RemoveHumanScripts(h);
    EXPECT_EQ(nullptr, h->scripts);
}

// ReadWholeFile keeps one byte for the terminator: a 5-byte buffer takes 4 characters.
// ReadCharsFromFile reads exactly 3, and the check relies on a terminator at three[3].
TEST_F(RecordsTest, ReadersStopAtTheirBounds) {
    FILE* f = tmpfile();
    ASSERT_NE(nullptr, f);
    std::fputs("abcdefgh", f);
    std::rewind(f);
    char small[5];
    EXPECT_EQ(4u, ReadWholeFile(f, small, sizeof small));
    EXPECT_STREQ("abcd", small);
    std::rewind(f);
    char three[4];
    EXPECT_EQ(3u, ReadCharsFromFile(f, three, 3));
    EXPECT_STREQ("abc", three);
    std::fclose(f);
}

namespace {
// Handler swapped in for "savekey": it attaches Data/new.txt to the game with mask 0 and ignores
// its parameters.
void AttachNewScript(char*, char*) { KVESetScript("Data/new.txt", 0); }
}  // namespace

TEST_F(RecordsTest, ScriptAttachedByAGameScriptRunsFromTheNextFrame) {
    Write("Data/new.txt", "loop\naddi 2,1\nendloop\n");
    KVE_Instruction* entry = GetKVEInstruction("savekey");
    KVE_InstructionFunc saved = entry->func;
    entry->func = AttachNewScript;
    KVE_scripter* first = NewKVEScript(ScriptLines({"savekey", "loop", "addi 1,1", "endloop"}).c_str());
    baseScript.next = first;
    HandleGameScripts();
    // The saved handler is restored before any ASSERT can leave the test early.
    entry->func = saved;
    ASSERT_NE(nullptr, first->next);
    EXPECT_STREQ("Data/new.txt", first->next->signature);
    EXPECT_EQ(1, R().ints[0]);
    // The record attached during the frame sits behind first but does not run in that frame.
    EXPECT_EQ(0, R().ints[1]);
    HandleGameScripts();
    // In the second frame both scripts run: ints[0] reaches 2 and ints[1] reaches 1.
    EXPECT_EQ(2, R().ints[0]);
    EXPECT_EQ(1, R().ints[1]);
}

TEST_F(RecordsTest, RefreshingAnEarlierGameScriptLeavesTheCursorOnTheLastOne) {
    Write("Data/a.txt", "loop\naddi 2,1\nendloop\n");
    Write("Data/b.txt", "loop\naddi 1,1\nif i,1,<,5\nscript \"Data/a.txt\",-1\nendif\nendloop\n");
    Write("Data/c.txt", "loop\naddi 3,1\nendloop\n");
    KVESetScript("Data/a.txt", 0);
    KVESetScript("Data/b.txt", 0);
    KVESetScript("Data/c.txt", 0);
    KVE_scripter* c = scriptPtr;
    KVESetScript("Data/a.txt", -1);
    // Refreshing the first record reuses it: scriptPtr stays on c and no record is added.
    EXPECT_EQ(c, scriptPtr);
    EXPECT_EQ(nullptr, c->next);

    // One frame: b refreshes a, and the walk does not go back to a; in the
    // next frame b refreshes nothing.
    R().ints[4] = 2;
    // Frame 1: a sets i2 = 1, b sets i1 = 1, and 1 < i5 (2) holds, so b refreshes a. The walk then
    // stops before c, leaving i3 = 0.
    HandleGameScripts();
    EXPECT_EQ(1, R().ints[0]);
    EXPECT_EQ(1, R().ints[1]);
    EXPECT_EQ(0, R().ints[2]);  // the cursor is on c: the walk ends behind b this frame
    // Frame 2: i1 becomes 2, and 2 < 2 fails, so there is no refresh and c runs (i3 = 1).
    HandleGameScripts();
    EXPECT_EQ(2, R().ints[0]);
    EXPECT_EQ(1, R().ints[2]);
}

TEST_F(RecordsTest, RefreshedInterpretedScriptRunsAgainFromTheTop) {
    // The call of a macro that does not exist yet compiles to nothing, so the
    // text is interpreted.
    Write("Data/later.txt", "Later\n");
    KVESetScript("Data/later.txt", 0);
    KVE_scripter* s = baseScript.next;
    ASSERT_NE(nullptr, s);
    // No compiled lines, so the record runs by interpreting its text.
    ASSERT_EQ(nullptr, s->allCompiled);
    ExecuteKVECommandScript(s);  // the word is unknown yet: the text is done
    KVESetScript("Data/later.txt", -1);
    ASSERT_EQ(nullptr, s->allCompiled);
    // Defines Later only now. The refreshed text, started again from the top, then finds the macro
    // and adds 1.
    Compile(ScriptLines({"begin Later", "addi 1,1", "end"}));
    ExecuteKVECommandScript(s);
    EXPECT_EQ(1, R().ints[0]);
}
