// The instruction table, its index, line splitting and command execution.
#include <cstring>

#include "script_fixture.h"

using LookupTest = ScriptTest;

// The table lists every instruction from "get" to "output", then one terminating entry named
// "NULL" with no handler. Every real entry has a handler and a name that no other entry repeats.
TEST_F(LookupTest, TableHoldsAllWordsInOrderWithTerminator) {
    EXPECT_STREQ("get", gAllInstructions[0].name);
    EXPECT_STREQ("output", gAllInstructions[kInstructionCount - 1].name);
    EXPECT_STREQ("NULL", gAllInstructions[kInstructionCount].name);
    EXPECT_EQ(nullptr, gAllInstructions[kInstructionCount].func);
    for (int i = 0; i < kInstructionCount; ++i) {
        EXPECT_NE(nullptr, gAllInstructions[i].func) << gAllInstructions[i].name;
        for (int j = i + 1; j < kInstructionCount; ++j)
            EXPECT_STRNE(gAllInstructions[i].name, gAllInstructions[j].name);
    }
    // Index 16 pins the table's order, not only its contents.
    EXPECT_EQ(&kveinstr_loadInt, gAllInstructions[16].func);  // loadi
    // Script names and handler names need not match: "text" runs the textbox handler and "reci"
    // the reciprocal one.
    EXPECT_EQ(&kveinstr_textbox, GetKVEInstruction("text")->func);
    EXPECT_EQ(&kveinstr_reciproc, GetKVEInstruction("reci")->func);
}

// gScriptCommandArraySizes counts the instructions per first character; the letter counts listed
// here add up to 136.
TEST_F(LookupTest, BucketSizes) {
    const struct {
        char first;
        int size;
    } expected[] = {{'a', 11}, {'b', 7}, {'c', 9}, {'d', 6}, {'e', 3}, {'f', 6}, {'g', 9}, {'h', 1},
                    {'i', 1},  {'k', 1}, {'l', 12}, {'m', 7}, {'n', 1}, {'o', 4}, {'p', 10}, {'q', 1},
                    {'r', 5},  {'s', 32}, {'t', 7}, {'v', 1}, {'w', 2}, {'j', 0}, {'u', 0}, {'x', 0}};
    // Letters take slots 0 to 25 by subtracting 'a'.
    for (const auto& e : expected) EXPECT_EQ(e.size, gScriptCommandArraySizes[e.first - 'a']) << e.first;
    // Digits are indexed by subtracting 22, so '0' lands on slot 26 and '3' on slot 29, just past
    // the letters; the one word under '3' is "3Dto2D".
    EXPECT_EQ(1, gScriptCommandArraySizes['3' - 22]);
    EXPECT_EQ(0, gScriptCommandArraySizes['0' - 22]);
}

// Lookup needs the whole word in its exact case. Prefixes, extensions, a changed capital, a
// leading underscore, a single letter and the empty word all return null.
TEST_F(LookupTest, ExactCaseSensitiveMatch) {
    const struct {
        const char* word;
        bool found;
    } cases[] = {
        {"3Dto2D", true}, {"getName", true}, {"getname", false}, {"Get", false}, {"g", false},
        {"", false},      {"seti", true},    {"setix", false},   {"set", false}, {"_get", false},
    };
    for (const auto& c : cases) {
        KVE_Instruction* in = GetKVEInstruction(c.word);
        EXPECT_EQ(c.found, in != nullptr) << c.word;
        if (in) {
            // A hit must be the entry with exactly the asked name, not merely one sharing its
            // start.
            EXPECT_STREQ(c.word, in->name);
        }
    }
}

// The splitter skips leading blanks and tabs and drops spaces from the parameters except inside
// quotes. It cuts at the first "//" even within a string. A trailing carriage return is dropped
// from a bare word but kept at the end of parameters.
TEST_F(LookupTest, SplitsLines) {
    const struct {
        const char* line;
        const char* cmd;
        const char* parms;
    } cases[] = {
        {"   seti 1, 5 // set it", "seti", "1,5"},
        {"// only a comment", "", ""},
        {"text 10, 20, \"two words\"", "text", "10,20,\"two words\""},
        {"output \"a // b\"", "output", "\"a "},  // the comment cut ignores quotes
        {"endloop\r", "endloop", ""},
        {"seti 1,5\r", "seti", "1,5\r"},
        {"\tidle\t0.5", "idle", "0.5"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        char line[kScriptLineSize];
        char cmd[kCommandWordSize];
        char parms[kLineParmsSize];
        KVE_CopyString(line, c.line);
        MakeKVECommandOutOfLine(line, cmd, parms);
        EXPECT_STREQ(c.cmd, cmd) << c.line;
        EXPECT_STREQ(c.parms, parms) << c.line;
    }
}

// A 100-character word and 1000 digits are cut to fit, each buffer keeping its last byte for the
// terminator.
TEST_F(LookupTest, CutsOverlongWordsAndParameters) {
    std::string line(100, 'w');
    line += " ";
    line += std::string(1000, '7');
    char buf[2048];
    KVE_CopyString(buf, line.c_str());
    char cmd[kCommandWordSize];
    char parms[kLineParmsSize];
    MakeKVECommandOutOfLine(buf, cmd, parms);
    EXPECT_EQ(std::string(kCommandWordSize - 1, 'w'), cmd);
    EXPECT_EQ(std::string(kLineParmsSize - 1, '7'), parms);
}

// ExecuteKVECommand returns 1 when the word is an instruction or a defined macro and 0 otherwise.
// Register i1 goes to 7, then 8 after Inc, then 18 after x.
TEST_F(LookupTest, ExecutesInstructionsAndMacrosButNotUnknownWords) {
    char p1[] = "1,7";
    EXPECT_EQ(1, ExecuteKVECommand("seti", p1, nullptr));
    EXPECT_EQ(7, R().ints[0]);
    char p2[] = "";
    EXPECT_EQ(0, ExecuteKVECommand("Inc", p2, nullptr));
    Compile(ScriptLines({"begin Inc", "addi 1,1", "end"}));
    EXPECT_EQ(1, ExecuteKVECommand("Inc", p2, nullptr));
    EXPECT_EQ(8, R().ints[0]);
    // A one-character word is never an instruction, but may be a macro.
    Compile(ScriptLines({"begin x", "addi 1,10", "end"}));
    EXPECT_EQ(1, ExecuteKVECommand("x", p2, nullptr));
    EXPECT_EQ(18, R().ints[0]);
}

// With both report pointers null, output is dropped and the console keeps its earlier text.
TEST_F(LookupTest, ReportChannelsAreOptional) {
    OutputToConsole("//to console\n");
    OutputToDialog("to dialog");
    EXPECT_EQ("//to console\n", Console());
    EXPECT_EQ("to dialog", Dialog());
    toConsole = nullptr;
    toDialog = nullptr;
    OutputToConsole("lost");
    OutputToDialog("lost");
    EXPECT_EQ("//to console\n", Console());
}
