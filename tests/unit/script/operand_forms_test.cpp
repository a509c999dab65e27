// The operand forms table and its check: good lines give no problem, bad
// lines name what is wrong, and no script shipped with the project or used
// by its end-to-end games is flagged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "script/KVE_Scripts.h"
#include "script/operand_forms.h"

namespace {

// Row i of the forms table must carry the name of gAllInstructions[i]. Indices outside
// 0..kInstructionCount-1 give nullptr.
TEST(OperandForms, OneRowPerInstructionInTableOrder) {
    for (int i = 0; i < kInstructionCount; ++i) {
        const KVE_OperandForm* row = KVE_OperandFormAt(i);
        ASSERT_NE(nullptr, row) << i;
        EXPECT_STREQ(gAllInstructions[i].name, row->name) << i;
    }
    EXPECT_EQ(nullptr, KVE_OperandFormAt(kInstructionCount));
    EXPECT_EQ(nullptr, KVE_OperandFormAt(-1));
}

// One accepted pair: a command word and the parameter text that follows it on the line.
struct GoodLine {
    const char* word;
    const char* parms;
};

// The accepted lines include negative numbers, i/f/s/b register references up to 16, an exponent
// float (".5e1"), and quoted text holding commas and escaped quotes. They also include key names
// such as %53 and "w, empty parameters for words that allow none, and a trailing CR ("1,5\r").
TEST(OperandForms, ValidFormsGiveNoProblem) {
    const GoodLine kGood[] = {
        {"seti", "1,5"},          {"seti", "1,-5"},         {"seti", "2,f3"},        {"seti", "1,s2"},
        {"seti", "16,i16"},       {"setf", "1,0.5"},        {"setf", "1,-2"},        {"setf", "3,b1"},
        {"addi", "1,1"},          {"addi", "4,i1"},         {"addf", "1,f2"},        {"multf", "1,.5e1"},
        {"setb", "1,true"},       {"setb", "2,false"},      {"sets", "3,\"a,b \\\"c\\\"\""},
        {"sets", "1,i2"},         {"sets", "2,s2"},         {"append", ""},          {"append", "1,2"},
        {"output", "\"Hello, world\""}, {"output", ""},    {"key", "%53,3,n"},      {"key", "\"w,1,h"},
        {"key", "40,2"},          {"key", "\"a"},           {"click", ""},           {"click", "2,n"},
        {"make", "\"box\",o"},    {"make", ""},             {"level", "\"Level 1\""}, {"get", "me"},
        {"get", "\"door\""},      {"get", ""},              {"put", "1,2,3"},        {"put", "1,2,3,1"},
        {"put", ""},              {"light", "none"},        {"light", "3"},          {"light", ""},
        {"ambient", "0.1,0.2,0.3,1"}, {"ambient", "1,0.1,0.2,0.3,1"}, {"wire", "true"}, {"wire", "1,2.5"},
        {"particles", "clear"},   {"particles", "50,2,1,10,0.2,0.1,0.05,1,1,0.5,0.5,\"spark.png\",true"},
        {"face", "in"},           {"face", "1,2,3,out"},    {"face", ""},            {"def", "\"speed\",p"},
        {"def", "speed,g"},       {"script", "\"Data/a.txt\",1"}, {"script", ""},    {"intersect", "1,-5,-5"},
        {"intersect", "1,2"},     {"3Dto2D", "14,16"},      {"randi", "5,10,2"},     {"randi", "5,10"},
        {"sqrt", "1,2"},          {"sin", ""},              {"tex", "1,\"wall.png\""}, {"coll", "none"},
        {"quit", ""},             {"push", "if"},           {"loadi", "\"score\",2"}, {"stores", "\"name\""},
        {"seti", "1,5\r"},        {"text", "1,2,0,0,1,1"},  {"poke", ""},            {"poke", "1,1,e"},
        {"open", "\"out.txt\",w"}, {"read", "\",\",2"},     {"anim", "1,2,1"},       {"egg", "1,2"},
    };
    for (const GoodLine& g : kGood) {
        std::vector<std::string> p = KVE_CheckOperandsOf(g.word, g.parms);
        // The failure message shows the first problem, so a rejected good line names its cause.
        EXPECT_TRUE(p.empty()) << g.word << " " << g.parms << ": " << (p.empty() ? "" : p[0]);
    }
}

// A rejected pair together with the exact text of the first problem expected.
struct BadLine {
    const char* word;
    const char* parms;
    const char* problem;  // the first problem reported
};

// Limits vary per instruction: 3Dto2D registers stop at 14, and randi takes 2 to 3 fields. Field
// counts are reported as "(given, takes n)".
TEST(OperandForms, MalformedFormsNameTheirProblem) {
    const BadLine kBad[] = {
        {"seti", "17,5", "register 17 outside 1..16"},
        {"seti", "0,5", "register 0 outside 1..16"},
        {"addi", "1,i17", "register 17 outside 1..16"},
        {"addi", "1", "wrong number of fields (1, takes 2)"},
        {"addi", "1,2,3", "wrong number of fields (3, takes 2)"},
        {"addi", "1,s2", "'s2' is neither a number nor a register"},
        {"addi", "x,1", "a name where a number belongs ('x')"},
        {"seti", "1,1.5", "'1.5' where a whole number belongs"},
        {"setf", "1,abc", "'abc' is neither a number nor a register"},
        {"setb", "1,yes", "'yes' is neither true nor false"},
        {"sets", "1,x", "'x' is neither a quoted text nor a register"},
        {"level", "5", "a number where a name belongs"},
        {"level", "dungeon", "name 'dungeon' not in double quotes"},
        {"mesh", "\"room.obj", "text without its closing double quote"},
        {"key", "x,1,h", "unknown key name 'x'"},
        {"key", "%99,1,h", "unknown key name '%99'"},
        {"key", "300,1", "unknown key name '300'"},
        {"key", "\"abcd,1", "unknown key name '\"abcd'"},
        {"sqrt", "1", "wrong number of fields (1, takes 2)"},
        {"sqrt", "", "parameters missing"},
        {"coll", "all", "'all' where 'none' belongs"},
        {"3Dto2D", "15,1", "register 15 outside 1..14"},
        {"intersect", "1,20", "register 20 outside 1..16"},
        {"particles", "50,2,1", "wrong number of fields (3, takes 12)"},
        {"randi", "5", "wrong number of fields (1, takes 2 to 3)"},
        {"def", "5,p", "a number where a name belongs"},
        {"output", "hello", "name 'hello' not in double quotes"},
    };
    for (const BadLine& b : kBad) {
        std::vector<std::string> p = KVE_CheckOperandsOf(b.word, b.parms);
        // ASSERT stops the test at the first bad line that slips through, before p[0] is read.
        ASSERT_FALSE(p.empty()) << b.word << " " << b.parms;
        EXPECT_EQ(b.problem, p[0]) << b.word << " " << b.parms;
    }
}

TEST(OperandForms, EveryFieldIsChecked) {
    // Checking goes on past the first problem. The three faults come back in field order, and the
    // 0 in the first field is not among them.
    std::vector<std::string> p = KVE_CheckOperandsOf("text", "0,17,a,0,1,b");
    ASSERT_EQ(3u, p.size());
    EXPECT_EQ("register 17 outside 1..16", p[0]);
    EXPECT_EQ("a name where a number belongs ('a')", p[1]);
    EXPECT_EQ("a name where a number belongs ('b')", p[2]);
}

TEST(OperandForms, UnknownWordsAreNotChecked) {
    // A misspelled word has no row, so nothing is reported. Passing index kInstructionCount to
    // KVE_CheckOperands gives the same result.
    EXPECT_TRUE(KVE_CheckOperandsOf("mkae", "1,2,3,4,5").empty());
    EXPECT_TRUE(KVE_CheckOperands(kInstructionCount, "x").empty());
}

// Every line of every script the project ships or plays in its end-to-end
// tests passes the check; the checker's own faulty example is about block
// words and unknown commands, not operands.
TEST(OperandForms, NoFindingsOnTheProjectsScripts) {
    namespace fs = std::filesystem;
    // Called once before the walk, ahead of the GetKVEInstruction lookups below.
    BuiltScriptCommandArrays();
    int files = 0;
    // The roots are the shipped games folder plus the "game" folder of every e2e test directory
    // that has one.
    std::vector<fs::path> roots = {fs::path(KVE_SOURCE_DIR) / "games"};
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(KVE_SOURCE_DIR) / "tests" / "e2e"))
        if (fs::is_directory(e.path() / "game")) roots.push_back(e.path() / "game");
    for (const fs::path& root : roots) {
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
            // Only regular .txt files are read. Other files and directories are skipped.
            if (!e.is_regular_file() || e.path().extension() != ".txt") continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            std::string text = ss.str();
            // Only script files: they hold at least one instruction line.
            for (char& c : text)
                if (c == '\n') c = '\r';
            int pos = 0;
            int lineNo = 0;
            char line[kScriptLineSize];
            char cmd[kCommandWordSize];
            char parms[kLineParmsSize];
            // Counts every .txt file read, even one with no instruction line.
            ++files;
            // pos advances through the text. Each line is copied into line, bounded by its size.
            while (KVE_NextScriptLine(text.c_str(), static_cast<int>(text.size()), &pos, line, sizeof line)) {
                ++lineNo;
                // Skips leading '#' marks: for "##seti 1,1", skip is 2 and the word starts at 's';
                // for "#seti 1,1", skip is 1.
                int skip = (line[0] == '#') + (line[0] && line[1] == '#');
                MakeKVECommandOutOfLine(line + skip, cmd, parms);
                // Control words, macro calls and other non-instruction words have no operand form
                // and are skipped.
                if (!GetKVEInstruction(cmd)) continue;
                // Each problem becomes its own failure tagged with path and line number, so one
                // run lists every finding.
                for (const std::string& p : KVE_CheckOperandsOf(cmd, parms))
                    ADD_FAILURE() << e.path().string() << ":" << lineNo << ": " << cmd << ": " << p;
            }
        }
    }
    // Guards against roots that yield no files, which would make the test pass with nothing
    // checked.
    EXPECT_GT(files, 0);
}

}  // namespace
