// Hostile script texts: arbitrary bytes, overlong lines, words and names,
// deep nesting. Nothing may crash or reach outside a buffer (run under ASan).
#include <random>
#include <cstring>
#include <string>

#include "script_fixture.h"

using RobustnessTest = ScriptTest;

TEST_F(RobustnessTest, ArbitraryBytesCompileCheckAndRun) {
    std::mt19937 rng(1234);
    // Bytes weighted toward the characters that matter to the parser.
    const std::string special = "\r\n\t \"#,/\\%0123456789fibs-.";
    for (int round = 0; round < 300; ++round) {
        std::string text;
        size_t len = rng() % 2000;
        for (size_t i = 0; i < len; ++i) {
            if (rng() % 3 == 0) {
                text += special[rng() % special.size()];
            } else {
                char c = static_cast<char>(rng() % 255 + 1);
                text += c;
            }
        }
        FindBugsInScript(text.c_str());
        KVE_scripter* s = Compile(text);
        for (int pass = 0; pass < 3; ++pass) ExecuteKVECommandScript(s);
    }
    SUCCEED();
}

TEST_F(RobustnessTest, WordsOfEveryInstructionWithHostileParameters) {
    // Every instruction this engine builds, given malformed operands.
    const char* words[] = {"loadi", "loadf", "loadb", "loads", "storei", "storef", "storeb", "stores", "seti",
                           "setf",  "setb",  "sets",  "append", "addi", "multi", "addf", "multf", "reci",
                           "sqrt",  "sin",   "cos",   "tan",   "asin", "acos", "atan", "randi", "time",
                           "passed", "event", "push", "pop",   "savekey", "def", "output"};
    const std::string params[] = {
        "",
        "\"",
        "\"\"",
        "\",",
        ",,,,",
        "-2147483648,-2147483648,-2147483648",
        "2147483647,2147483647,2147483647",
        "99999999999999999999,1",
        "1,\"" + std::string(470, 'q'),
        std::string(470, '\\'),
        "\"" + std::string(200, 'n') + "\"," + std::string(200, '9'),
        "1,s" + std::string(300, '7'),
        "1,f-0",
        "1,nan",
        "1,1e999",
        "\\x\\1\\",
    };
    for (const char* w : words) {
        for (const std::string& p : params) {
            std::string line = std::string(w) + " " + p;
            Exec(line.c_str());
            Run(line);
        }
    }
    SUCCEED();
}

TEST_F(RobustnessTest, OverlongLinesAndMacroNames) {
    std::string name(100, 'M');
    std::string text = "begin " + name + "\raddi 1,1\rend\r" + name + "\r" + std::string(5000, 'z') + "\r";
    Run(text);
    EXPECT_EQ(static_cast<size_t>(kMacroNameSize - 1), std::strlen(baseMacro.next->name));
    // The call names the whole 100 characters and the macro holds 31: the
    // call compiles as the cut word and matches.
    EXPECT_EQ(1, R().ints[0]);
}

TEST_F(RobustnessTest, DeepIfOperatorsAndOddConditions) {
    Run(ScriptLines(
        {"if i,1,<=>,2", "addi 1,1", "endif", "if", "addi 2,1", "endif", "if q,999,=,-5", "addi 3,1", "endif"}));
    EXPECT_EQ(0, R().ints[0]);
    EXPECT_EQ(0, R().ints[1]);
    EXPECT_EQ(0, R().ints[2]);
}

TEST_F(RobustnessTest, MacroBodiesAsLongAsAScript) {
    std::string body = "begin Big\r";
    while (body.size() < kScriptMaxChars - 20) body += "addi 1,1\r";
    body += "end\rBig\r";
    Run(body);
    EXPECT_GT(R().ints[0], 900);
}
