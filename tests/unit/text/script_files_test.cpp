// The file instructions (readtext, open, read, write, close) in a fresh game
// folder, and the refusal of every path that leads out of it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "KVE.h"
#include "engine_fixture.h"
#include "script/KVE_ScriptFiles.h"
#include "temp_game_folder.h"
#include "script/KVE_Scripts.h"
#include "shell/KVE_GamePath.h"

namespace fs = std::filesystem;

namespace {

using kvetest::Console;

// Handlers take a non-const char*, so the parameter text is first copied into a writable buffer of
// kLineParmsSize; the null second argument means the call comes with no script around it.
void Exec(void (*handler)(char*, char*), const std::string& parms) {
    char text[kLineParmsSize];
    KVE_CopyString(text, parms.c_str());
    handler(text, nullptr);
}

// Scripts number registers from 1, so register n is element n-1 of gScriptVars.strings: Reg(1)
// reads strings[0].
std::string Reg(int n) { return gScriptVars.strings[n - 1]; }

// Uses the same 1-based numbering as Reg; tests use it to plant text that write sends out, or that
// a failed read must leave in place.
void SetReg(int n, const std::string& text) { KVE_CopyString(gScriptVars.strings[n - 1], text.c_str()); }

// Binary mode keeps CR LF pairs as they are, so comparisons see exactly the bytes the instructions
// wrote.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Writes in binary mode so each case controls exactly which CR and LF bytes the file holds.
void Spit(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Each case runs in a fresh game folder "game" (the working directory) with a
// sibling folder "outside" that scripts must not reach.
class ScriptFileTest : public kvetest::EngineTest {
protected:
    // The engine is set up before the folder is entered; the ASSERT ends the case if the temporary
    // tree cannot be made, so no test runs in the wrong working directory.
    void SetUp() override {
        kvetest::EngineTest::SetUp();
        ASSERT_TRUE(folder_.Enter("kve_text_", "game"));
        base_ = folder_.Path();
        game_ = folder_.Game();
        outside_ = base_ / "outside";
        fs::create_directories(outside_);
    }
    // Teardown runs in the reverse order of SetUp: the engine finishes while the game folder is
    // still current, and only then is Leave checked.
    void TearDown() override {
        kvetest::EngineTest::TearDown();  // closes the script file
        EXPECT_TRUE(folder_.Leave());
    }

    // folder_ owns the temporary tree; base_ is its root, which holds both game_ and outside_.
    kvetest::TempGameFolder folder_;
    fs::path base_, game_, outside_;
};

TEST_F(ScriptFileTest, WrittenFileReadsBackWholeAndByFields) {
    SetReg(1, "Ada,36,London\r\n");
    SetReg(2, "Bob,42,Paris\r\n");
    Exec(kveinstr_open, "\"scores.txt\",w");
    ASSERT_NE(scriptFP, nullptr);
    Exec(kveinstr_write, "1");
    Exec(kveinstr_write, "2");
    Exec(kveinstr_close, "");
    EXPECT_EQ(scriptFP, nullptr);
    EXPECT_EQ(Slurp(game_ / "scores.txt"), "Ada,36,London\r\nBob,42,Paris\r\n");

    // readtext takes the whole file, CR LF pairs included, into register 4.
    Exec(kveinstr_readtext, "\"scores.txt\",4");
    EXPECT_EQ(Reg(4), "Ada,36,London\r\nBob,42,Paris\r\n");

    Exec(kveinstr_open, "\"scores.txt\"");  // reading is the default mode
    ASSERT_NE(scriptFP, nullptr);
    // Each step gives read's operands, the register they fill and the text expected. Empty
    // operands read up to the line end into register 1, which is how "London" arrives after "Ada"
    // and "36". A "\n" delimiter still yields "Paris" without its CR, because a line read ends at
    // CR, LF or both.
    struct Step {
        const char* parms;
        int reg;
        const char* text;
    } steps[] = {
        {"\",\",5", 5, "Ada"},
        {"\",\",6", 6, "36"},
        {"", 1, "London"},  // the rest of the line
        {"\",\",7", 7, "Bob"},
        {"\",\",7", 7, "42"},
        {"\"\n\",8", 8, "Paris"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.parms);
        Exec(kveinstr_read, s.parms);
        EXPECT_EQ(Reg(s.reg), s.text);
    }
    // Register 8 still holds "Paris" from the step before, so it is unchanged only if the read at
    // the end of the file wrote nothing.
    Exec(kveinstr_read, "\",\",8");  // end of the file: the register keeps its text
    EXPECT_EQ(Reg(8), "Paris");
}

// Line reads end at a CR, a LF or both; the blanks after a line end (blank
// lines, the next line's indentation) are passed over, and so are those after
// a space or tab delimiter.
TEST_F(ScriptFileTest, BlankDelimitersSwallowTheBlanksAfterThem) {
    // Each case gives the file's bytes, read's operands and the register text after each
    // successive read. The last expected value repeats the one before it, which checks that a read
    // at the end of the file leaves the register alone.
    struct Case {
        const char* file;
        const char* parms;
        std::vector<std::string> reads;
    } cases[] = {
        {"one\r\ntwo\nthree\rfour\n\n  six\r\n\r\n", "\"\r\",3", {"one", "two", "three", "four", "six", "six"}},
        {"a b\n", "", {"a b", "a b"}},
        {"alpha  beta\t\ngamma", "\" \",3", {"alpha", "beta\t\ngamma"}},
        {"x\t\t y\tz", "\"\t\",3", {"x", "y", "z"}},
        {"a, b,,c", "\",\",3", {"a", " b", "", "c"}},  // other delimiters keep blanks and empty fields
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Spit(game_ / "lines.txt", c.file);
        Exec(kveinstr_open, "\"lines.txt\",r");
        // Empty operands fill register 1; all other cases name register 3. "unchanged" is planted
        // so that a read that writes nothing would show up.
        const int reg = c.parms[0] ? 3 : 1;
        SetReg(reg, "unchanged");
        for (const std::string& expected : c.reads) {
            Exec(kveinstr_read, c.parms);
            EXPECT_EQ(Reg(reg), expected);
        }
        Exec(kveinstr_close, "");
    }
}

// Each file is a1, d, d, b%2, d, c, so the three reads give "a1", an empty field and "b%2". When d
// is '%' the third field is only "b", because the '%' inside "b%2" is itself the delimiter.
TEST_F(ScriptFileTest, AnyCharacterDelimitsAFieldAndEmptyFieldsAdvance) {
    // Characters that mean something in a scan format are plain delimiters.
    for (char d : {'%', ']', '[', '^', '\\', ';', 's', '-'}) {
        SCOPED_TRACE(d);
        const std::string sep(1, d);
        Spit(game_ / "f.txt", "a1" + sep + sep + "b%2" + sep + "c");
        Exec(kveinstr_open, "\"f.txt\"");
        const std::string parms = "\"" + sep + "\",2";
        Exec(kveinstr_read, parms);
        EXPECT_EQ(Reg(2), "a1");
        // "x" is planted so an empty result cannot be mistaken for a read that left the register
        // unchanged.
        SetReg(2, "x");
        Exec(kveinstr_read, parms);
        EXPECT_EQ(Reg(2), "");  // an empty field is read as empty, not skipped over forever
        Exec(kveinstr_read, parms);
        EXPECT_EQ(Reg(2), d == '%' ? "b" : "b%2");
    }
}

// A 5000-character field comes back in pieces: 4095 characters, then the remaining 905 (5000 -
// 4095), and only then "end".
TEST_F(ScriptFileTest, ReadsTakeAtMost4095Characters) {
    const std::string longField(5000, 'q');
    Spit(game_ / "long.txt", longField + ",end");
    Exec(kveinstr_open, "\"long.txt\"");
    Exec(kveinstr_read, "\",\",1");
    EXPECT_EQ(Reg(1), std::string(4095, 'q'));
    Exec(kveinstr_read, "\",\",1");  // the rest of the field follows
    EXPECT_EQ(Reg(1), std::string(905, 'q'));
    Exec(kveinstr_read, "\",\",1");
    EXPECT_EQ(Reg(1), "end");

    // readtext has the same limit, so only the first 4095 characters of the file arrive.
    Exec(kveinstr_readtext, "\"long.txt\",2");
    EXPECT_EQ(Reg(2), std::string(4095, 'q'));

    // A field of exactly the longest length is followed by the next field,
    // not by an empty one.
    for (const char* delimiter : {",", "\n"}) {
        SCOPED_TRACE(delimiter[0] == ',' ? "comma" : "line end");
        Spit(game_ / "exact.txt", std::string(4095, 'x') + delimiter + "next" + delimiter);
        Exec(kveinstr_open, "\"exact.txt\"");
        const std::string parms = std::string("\"") + delimiter + "\",3";
        Exec(kveinstr_read, parms);
        EXPECT_EQ(Reg(3), std::string(4095, 'x'));
        Exec(kveinstr_read, parms);
        EXPECT_EQ(Reg(3), "next");
    }
}

// Register 17, 0, -3 and a missing operand each make readtext fill register 1. Later, write with
// 99 and write with no operand both send register 1, which gives "firstfirst".
TEST_F(ScriptFileTest, RegisterNumbersOutsideTheBankFallBackToOne) {
    Spit(game_ / "t.txt", "hello");
    for (const char* parms : {"\"t.txt\",17", "\"t.txt\",0", "\"t.txt\",-3", "\"t.txt\""}) {
        SCOPED_TRACE(parms);
        SetReg(1, "");
        Exec(kveinstr_readtext, parms);
        EXPECT_EQ(Reg(1), "hello");
    }
    SetReg(1, "first");
    Exec(kveinstr_open, "\"w.txt\",w");
    Exec(kveinstr_write, "99");
    Exec(kveinstr_write, "");
    Exec(kveinstr_close, "");
    EXPECT_EQ(Slurp(game_ / "w.txt"), "firstfirst");
}

// Without an open file, write, read and close do nothing. A failed "r" open leaves scriptFP null
// and does not create the file.
TEST_F(ScriptFileTest, MissingFilesAndNoOpenFileChangeNothing) {
    SetReg(3, "keep");
    Exec(kveinstr_readtext, "\"nothing.txt\",3");
    EXPECT_EQ(Reg(3), "keep");
    Exec(kveinstr_open, "\"nothing.txt\",r");
    EXPECT_EQ(scriptFP, nullptr);
    Exec(kveinstr_write, "3");
    Exec(kveinstr_read, "\",\",3");
    Exec(kveinstr_close, "");
    EXPECT_EQ(Reg(3), "keep");
    EXPECT_FALSE(fs::exists(game_ / "nothing.txt"));
}

// A directory or a pipe where a file is expected is refused (a pipe would
// block the game forever).
TEST_F(ScriptFileTest, OnlyRegularFilesAreOpened) {
    // The case tests nothing without the named pipe, so a failing mkfifo stops it.
    fs::create_directories(game_ / "folder");
    ASSERT_EQ(mkfifo((game_ / "pipe").c_str(), 0600), 0);
    for (const char* name : {"folder", "pipe"}) {
        SCOPED_TRACE(name);
        Console().clear();
        SetReg(1, "keep");
        Exec(kveinstr_readtext, std::string("\"") + name + "\",1");
        EXPECT_EQ(Reg(1), "keep");
        // Read, write and update modes are all refused on a folder or a pipe.
        for (const char* mode : {"r", "w", "a+"}) {
            Exec(kveinstr_open, std::string("\"") + name + "\"," + mode);
            EXPECT_EQ(scriptFP, nullptr);
        }
        EXPECT_NE(Console().find("//readtext: \"" + std::string(name) + "\" is not a file."), std::string::npos)
            << Console();
        EXPECT_NE(Console().find("//open: \"" + std::string(name) + "\" is not a file."), std::string::npos)
            << Console();
    }
}

// If the "w" stream were not flushed before the "a" open, the first "data" could be lost and the
// file would hold only one copy.
TEST_F(ScriptFileTest, OpeningAnotherFileClosesTheFirst) {
    SetReg(1, "data");
    Exec(kveinstr_open, "\"a.txt\",w");
    Exec(kveinstr_write, "1");
    Exec(kveinstr_open, "\"a.txt\",a");  // the first stream is flushed and closed
    Exec(kveinstr_write, "1");
    Exec(kveinstr_close, "");
    EXPECT_EQ(Slurp(game_ / "a.txt"), "datadata");

    // A file that cannot be opened, or a folder, closes the open one too.
    fs::create_directories(game_ / "folder");
    // Each round truncates a.txt with "w" and writes "data" once. The failing open must still
    // flush and close that stream, so the file holds exactly "data" and scriptFP is null.
    for (const char* other : {"\"missing.txt\",r", "\"folder\",r"}) {
        SCOPED_TRACE(other);
        Exec(kveinstr_open, "\"a.txt\",w");
        Exec(kveinstr_write, "1");
        Exec(kveinstr_open, other);
        EXPECT_EQ(scriptFP, nullptr);
        EXPECT_EQ(Slurp(game_ / "a.txt"), "data");
    }
}

TEST_F(ScriptFileTest, OnlyStandardFileModesReachTheCLibrary) {
    struct Case {
        const char* mode;
        bool accepted;
    } cases[] = {
        {"r", true},    {"rb", true},   {"r+", true},   {"r+b", true}, {"rb+", true},
        {"w", true},    {"wb", true},   {"w+", true},   {"a", true},   {"ab+", true},
        {"w\r", true},  // the line end of a script's last line is not part of the mode
        {" w", true},   {"a+ ", true},  // nor are the blanks around the word
        {"x", false},   {"rw", false},  {"r++", false}, {"wx", false}, {"rt", false},
        {"w,ccs=UTF-8", false},         {"wbb", false}, {"re", false}, {"R", false},
    };
    Spit(game_ / "m.txt", "m");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Console().clear();
        // Modes that start with r or R open the existing m.txt. The others target new.txt, which
        // is removed first, so a refused mode can be seen to create nothing.
        const std::string name = c.mode[0] == 'r' || c.mode[0] == 'R' ? "m.txt" : "new.txt";
        fs::remove(game_ / "new.txt");
        Exec(kveinstr_open, "\"" + name + "\"," + c.mode);
        EXPECT_EQ(scriptFP != nullptr, c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(Console().empty()) << Console();
        } else {
            EXPECT_NE(Console().find("//open: refused the file mode \"" + std::string(c.mode) + "\""), std::string::npos)
                << Console();
            EXPECT_FALSE(fs::exists(game_ / "new.txt"));
        }
        // Closing after every case makes each open start with no stream already open.
        Exec(kveinstr_close, "");
    }
}

// ---------------------------------------------------------------------------
// Paths that leave the game folder
// ---------------------------------------------------------------------------

TEST_F(ScriptFileTest, PathsAreJudgedAfterDotDotAndLinks) {
    // The links give one of each kind: out to the sibling folder, in to a subfolder, one pointing
    // at a file that does not exist yet, and a two-link cycle.
    fs::create_directories(game_ / "sub");
    fs::create_symlink(outside_, game_ / "out_link");
    fs::create_symlink(game_ / "sub", game_ / "in_link");
    fs::create_symlink(outside_ / "not_yet.txt", game_ / "dangling");
    fs::create_symlink("loop_b", game_ / "loop_a");
    fs::create_symlink("loop_a", game_ / "loop_b");
    struct Case {
        std::string path;
        bool inside;
    } cases[] = {
        {"file.txt", true},
        {"sub/file.txt", true},
        {"sub/../file.txt", true},
        {"new/deeper/../x.txt", true},  // parts that do not exist yet
        {"./sub//x.txt", true},
        {"sub/./file.txt", true},
        {"sub/file.txt", true},
        {"in_link/x.txt", true},
        {"../game/x.txt", true},  // out and back in
        {"", true},
        {(outside_ / "x.txt").string(), false},
        {(game_ / "x.txt").string(), false},  // absolute, even into the folder
        {"..", false},
        {"../outside/x.txt", false},
        {"sub/../../outside/x.txt", false},
        {"new/../../x.txt", false},
        {"out_link/x.txt", false},
        {"out_link", false},
        {"sub/../out_link/../game/../outside/x", false},
        {"dangling", false},
        {"loop_a", false},
    };
    // KVE_PathInGameFolder returns 1 for a path inside the folder and prints nothing. It returns 0
    // for a refusal and names the instruction passed as its second argument in the console
    // message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Console().clear();
        EXPECT_EQ(KVE_PathInGameFolder(c.path.c_str(), "open"), c.inside ? 1 : 0);
        if (c.inside)
            EXPECT_TRUE(Console().empty()) << Console();
        else
            EXPECT_NE(Console().find("//open: refused the path \"" + c.path + "\""), std::string::npos) << Console();
    }
}

// Every escape must leave register 2 holding "mine" and leave scriptFP null, with a refusal on the
// console each time.
TEST_F(ScriptFileTest, EscapesAreRefusedForEveryFileInstruction) {
    Spit(outside_ / "secret.txt", "secret");
    fs::create_symlink(outside_, game_ / "out_link");
    fs::create_symlink(outside_ / "planted.txt", game_ / "dangling");
    const std::string escapes[] = {
        (outside_ / "secret.txt").string(),
        "../outside/secret.txt",
        "out_link/secret.txt",
    };
    for (const std::string& path : escapes) {
        SCOPED_TRACE(path);
        Console().clear();
        SetReg(2, "mine");
        Exec(kveinstr_readtext, "\"" + path + "\",2");
        EXPECT_EQ(Reg(2), "mine");
        EXPECT_NE(Console().find("//readtext: refused the path \"" + path + "\""), std::string::npos) << Console();

        Console().clear();
        Exec(kveinstr_open, "\"" + path + "\",r");
        EXPECT_EQ(scriptFP, nullptr);
        EXPECT_NE(Console().find("//open: refused the path \"" + path + "\""), std::string::npos) << Console();
    }
    // Writing through every kind of escape creates and changes nothing outside.
    const std::string writes[] = {
        (outside_ / "new.txt").string(), "../outside/new.txt", "out_link/new.txt",
        "dangling", "../outside/secret.txt",
    };
    // Register 1 holds visible text, so any write that reached a file outside the folder would
    // show in the entry count or in secret.txt.
    SetReg(1, "overwritten");
    for (const std::string& path : writes) {
        for (const char* mode : {"w", "a", "r+"}) {
            SCOPED_TRACE(path + " " + mode);
            Exec(kveinstr_open, "\"" + path + "\"," + mode);
            EXPECT_EQ(scriptFP, nullptr);
            Exec(kveinstr_write, "1");
            Exec(kveinstr_close, "");
        }
    }
    // Only secret.txt may exist outside. planted.txt, the target of the dangling link, must not
    // have been created.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(outside_)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(Slurp(outside_ / "secret.txt"), "secret");
}

// A refused path and the refused mode "q" both leave the same stream open. The later write
// therefore still goes to mine.txt, and other.txt is never created.
TEST_F(ScriptFileTest, RefusedOpenLeavesTheOpenFileAlone) {
    SetReg(1, "kept");
    Exec(kveinstr_open, "\"mine.txt\",w");
    ASSERT_NE(scriptFP, nullptr);
    FILE* before = scriptFP;
    Exec(kveinstr_open, "\"../outside/x.txt\",w");
    Exec(kveinstr_open, "\"other.txt\",q");
    EXPECT_EQ(scriptFP, before);
    Exec(kveinstr_write, "1");
    Exec(kveinstr_close, "");
    EXPECT_EQ(Slurp(game_ / "mine.txt"), "kept");
    EXPECT_FALSE(fs::exists(game_ / "other.txt"));
}

}  // namespace
