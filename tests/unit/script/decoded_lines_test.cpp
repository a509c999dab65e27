// Compiled lines carry operands decoded once; these tests run the same
// lines, hostile and malformed ones above all, through the decoded path and
// through the text (each handler reading its parameter text, the text
// interpreter reading block words) and require the same registers, console
// and script state.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "script_fixture.h"

namespace {

class DecodedLinesTest : public ScriptTest {
protected:
    // A register bank with awkward values in every kind.
    static void Seed() {
        variable_list& v = R();
        std::memset(&v, 0, sizeof v);
        const double floats[] = {-2.7, 0.5, 0.9999999, 1e40, -1e40, std::nan(""), INFINITY, 3.5, 2147483648.0, -0.0};
        for (int k = 0; k < 10; ++k) v.floats[k] = floats[k];
        const int ints[] = {0, 1, -5, std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), 7, 65536, -1};
        for (int k = 0; k < 8; ++k) v.ints[k] = ints[k];
        for (int k = 0; k < 16; k += 3) v.bools[k] = 1;
        const char* texts[] = {"42abc", "-7.5", "1e40", "x", "", "99999999999", "0x10", " 12"};
        for (int k = 0; k < 8; ++k) std::strcpy(v.strings[k], texts[k]);
    }

    static std::vector<unsigned char> Snapshot() {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&gScriptVars);
        return std::vector<unsigned char>(p, p + sizeof gScriptVars);
    }
};

// Describes the first register that differs between two snapshots.
std::string FirstDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    variable_list x, y;
    std::memcpy(&x, a.data(), sizeof x);
    std::memcpy(&y, b.data(), sizeof y);
    for (int k = 0; k < kRegisterCount; ++k) {
        if (std::memcmp(&x.floats[k], &y.floats[k], sizeof(double)) != 0)
            return "f" + std::to_string(k + 1) + ": " + std::to_string(x.floats[k]) + " vs " + std::to_string(y.floats[k]);
        if (x.ints[k] != y.ints[k])
            return "i" + std::to_string(k + 1) + ": " + std::to_string(x.ints[k]) + " vs " + std::to_string(y.ints[k]);
        if (x.bools[k] != y.bools[k]) return "b" + std::to_string(k + 1);
        if (std::strcmp(x.strings[k], y.strings[k]) != 0) return "s" + std::to_string(k + 1);
    }
    return "";
}

TEST_F(DecodedLinesTest, RegisterLinesMatchTheirHandlersOnText) {
    const char* const kWords[] = {"seti", "setf", "addi", "multi", "addf", "multf", "setb"};
    const char* const kParms[] = {
        "1,5", "17,5", "0,5", "-1,5", "1,f17", "1,f0", "1,i-1", "1,x", "1,", "1", "", ",5", "1,f", "1,f2",
        "2,f1", "3,f4", "3,f5", "3,f6", "3,f7", "3,f9", "1,f10", "1,i4", "4,i4", "5,i5", "4,i2", "1,b1", "2,b2",
        "1,s1", "2,s2", "3,s3", "4,s4", "5,s5", "6,s6", "7,s7", "8,s8", "1,s17", "1,2.7", "1,-2.7", "1,1e40",
        "1,-1e40", "1,nan", "1,inf", "1,0x1A", "1,.5", "1,5.", "1,+3", "+3,5", "3,5,7", "1,5\r", "1,f2\r",
        "99999999999,1", "1,99999999999", "1,-99999999999", "16,i16", "1,true", "2,false", "3,True", "4,truex",
        "5,true\r", "1,true,x", "17,true", "1,b", "1,i 2", "a,1",
    };
    for (const char* word : kWords) {
        for (const char* parms : kParms) {
            std::string line = std::string(word) + " " + parms;
            // Decoded: the line compiled and run as a script.
            Seed();
            KVE_scripter* s = Compile(line + "\r");
            ASSERT_NE(nullptr, s->allCompiled) << line;
            ExecuteCompiledKVEScript(s);
            const std::vector<unsigned char> decoded = Snapshot();
            // Text: the handler reading the same compiled parameter text.
            Seed();
            char text[kCompiledParmsSize];
            std::memcpy(text, s->allCompiled->parms, sizeof text);
            ASSERT_EQ(1, ExecuteKVECommand(word, text, nullptr));
            const std::vector<unsigned char> parsed = Snapshot();
            EXPECT_TRUE(decoded == parsed) << line << ": " << FirstDifference(decoded, parsed);
        }
    }
}

TEST_F(DecodedLinesTest, TextLinesMatchTheirHandlersOnText) {
    struct Line {
        const char* word;
        const char* parms;
    };
    const Line kLines[] = {
        {"sets", "1,\"ab\""},        {"sets", "3,\"a\\nb\""},   {"sets", "17,\"x\""},     {"sets", "0,\"x\""},
        {"sets", "1,\"\""},          {"sets", "1,\""},            {"sets", "1,\"a,b\"\r"}, {"sets", "1,\"a\\0b\""},
        {"sets", "x,\"a\""},         {"sets", "1,i2"},            {"sets", "2,f1"},          {"sets", "3,b1"},
        {"sets", "4,s1"},              {"sets", "4,s4"},            {"sets", "0,s0"},          {"sets", "17,s1"},
        {"sets", "1,s17"},             {"sets", "1,q2"},            {"sets", "1,"},            {"sets", "1"},
        {"sets", ""},                  {"sets", "1,i"},             {"sets", "2,f-3"},         {"append", ""},
        {"append", "1,2"},             {"append", "2,2"},           {"append", "0,0"},         {"append", "17,1"},
        {"append", "1,17"},            {"append", "3"},             {"append", "x"},           {"append", "1,2\r"},
        {"output", "\"hi\\n\""},   {"output", ""},              {"output", "\r"},         {"output", "x"},
        {"output", "\"\""},          {"output", "\"a\\x41\\101\\q\"\r"}, {"output", "\"a,\\\"b\\\"\""},
    };
    for (const Line& l : kLines) {
        std::string line = std::string(l.word) + " " + l.parms;
        Seed();
        std::memset(R().strings[1], 'y', 4000);  // near the register's end
        kvetest::Console().clear();
        KVE_scripter* s = Compile(line + "\r");
        ASSERT_NE(nullptr, s->allCompiled) << line;
        ExecuteCompiledKVEScript(s);
        const std::vector<unsigned char> decoded = Snapshot();
        const std::string decodedConsole = kvetest::Console();
        Seed();
        std::memset(R().strings[1], 'y', 4000);
        kvetest::Console().clear();
        char text[kCompiledParmsSize];
        std::memcpy(text, s->allCompiled->parms, sizeof text);
        ASSERT_EQ(1, ExecuteKVECommand(l.word, text, nullptr));
        EXPECT_TRUE(decoded == Snapshot()) << line << ": " << FirstDifference(decoded, Snapshot());
        EXPECT_EQ(kvetest::Console(), decodedConsole) << line;
    }
}

// Runs a text as a compiled script and through the text interpreter for
// a few passes (the clock moving on between them); both must leave the same
// registers, console text and pass state after every pass.
void ExpectSameAsText(DecodedLinesTest* t, const std::string& text, const char* what) {
    struct Run {
        std::vector<std::vector<unsigned char>> banks;
        std::vector<std::string> consoles;
        std::vector<int> looping;
        std::vector<int> waiting;
    };
    Run runs[2];
    for (int path = 0; path < 2; ++path) {
        gCurrentTime = 1000;
        KVE_scripter* s = NewKVEScript(text.c_str());
        if (path == 1) RemoveCompiledCodeFromScript(s);  // the text interpreter's path
        std::memset(&gScriptVars, 0, sizeof gScriptVars);
        gScriptVars.ints[0] = 0;
        gScriptVars.ints[1] = 1;
        gScriptVars.ints[4] = 3;
        gScriptVars.floats[0] = 0.5;
        for (int pass = 0; pass < 4; ++pass) {
            kvetest::Console().clear();
            ExecuteKVECommandScript(s);
            const unsigned char* p = reinterpret_cast<const unsigned char*>(&gScriptVars);
            runs[path].banks.emplace_back(p, p + sizeof gScriptVars);
            runs[path].consoles.push_back(kvetest::Console());
            runs[path].looping.push_back(s->looping);
            runs[path].waiting.push_back(s->waitForExecution);
            gCurrentTime += 600;
        }
        DisposeScript(s);
    }
    for (size_t pass = 0; pass < runs[0].banks.size(); ++pass) {
        EXPECT_TRUE(runs[0].banks[pass] == runs[1].banks[pass])
            << what << ", pass " << pass << ": " << FirstDifference(runs[0].banks[pass], runs[1].banks[pass]);
        EXPECT_EQ(runs[1].consoles[pass], runs[0].consoles[pass]) << what << ", pass " << pass;
        EXPECT_EQ(runs[1].looping[pass], runs[0].looping[pass]) << what << ", pass " << pass;
        EXPECT_EQ(runs[1].waiting[pass], runs[0].waiting[pass]) << what << ", pass " << pass;
    }
}

TEST_F(DecodedLinesTest, IfLinesMatchTheTextTest) {
    const char* const kConditions[] = {
        "i,1,<,2", "i,2,<,1", "i,1,>,2", "i,1,<=,1", "i,1,>=,2", "i,1,=,1", "i,1,!=,2", "f,1,<,2", "f,1,>=,1",
        "f,1,=,3", "f,3,!=,3", "b,1,<,2", "b,1,=,2", "b,1,!=,2", "s,1,=,2", "s,3,!=,4", "x,1,=,2", "i,17,=,1",
        "i,0,<,2", "i,1,==,2", "i,1,=<,2", "i,1,<", "i,1", "i", "", ",1,<,2", "i,,<,2", "i,1,<,2\r", "I,1,<,2",
        "i,1,<,2,3", "f,1,<>,2", "i,-1,<,2", "i,99999999999,<,2",
    };
    for (const char* cond : kConditions) {
        std::string text = std::string("seti 4,9\rsetf 3,f4\rsets 3,\"a\"\rsets 4,\"a\"\rif ") + cond +
                           "\raddi 10,1\relse\raddi 11,1\rendif\r";
        ExpectSameAsText(this, text, cond);
    }
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r";
    return text;
}

// Block structures, well formed or not: the compiled passes (with their
// jumps, or the line-by-line walk) behave as the text interpreter does.
TEST_F(DecodedLinesTest, BlockStructuresMatchTheTextInterpreter) {
    const std::vector<std::vector<std::string>> kScripts = {
        {"repeat 3", "addi 3,1", "if i,3,<,2", "addi 4,1", "else", "addi 6,1", "endif", "endrepeat"},
        {"repeat 0", "addi 3,1", "endrepeat", "addi 4,1"},
        {"repeat 0", "addi 3,1", "repeat 2", "addi 4,1", "endrepeat", "addi 6,1", "endrepeat", "addi 7,1"},
        {"if i,2,=,2", "repeat 0", "if i,1,<,2", "repeat 2", "addi 4,1", "endrepeat", "endif", "addi 6,1",
         "endrepeat", "addi 7,1", "else", "addi 8,1", "endif", "addi 9,1"},
        {"repeat 2", "repeat -1", "addi 3,1", "endrepeat", "addi 4,1", "endrepeat", "addi 6,1"},
        {"repeat 3", "if i,2,=,2", "repeat 4", "addi 3,1", "exitrepeat", "addi 4,1", "endrepeat", "endif",
         "addi 6,1", "endrepeat", "if i,1,>,2", "addi 7,1", "else", "addi 8,1", "endif"},
        {"repeat", "addi 3,1", "endrepeat", "seti 1,2", "repeat", "addi 4,1", "endrepeat"},
        {"else", "addi 3,1", "endif", "if i,1,>,2", "addi 4,1", "endif", "addi 6,1"},
        {"if i,1,>,2", "addi 3,1", "else", "addi 4,1", "else", "addi 6,1", "endif"},
        {"if i,1,<,2", "addi 3,1", "endrepeat", "addi 4,1", "endif"},
        {"repeat 2", "if i,1,<,2", "endrepeat", "addi 3,1", "endif", "addi 4,1"},
        {"loop", "addi 3,1", "if i,3,>,5", "exitloop", "endif", "endloop", "addi 4,1"},
        {"repeat 2", "addi 3,1", "loop", "addi 4,1", "endrepeat", "endloop"},
        {"if i,1,<,2", "addi 3,1", "idle 0.5", "addi 4,1", "else", "addi 6,1", "endif", "addi 7,1"},
        {"loop", "if i,1,<,2", "idle 0.5", "else", "addi 3,1", "endif", "addi 4,1", "endloop"},
        {"repeat 2", "addi 3,1", "endrepeat", "endrepeat", "addi 4,1"},
        {"exitrepeat", "repeat 3", "addi 3,1", "endrepeat", "exitrepeat", "addi 4,1"},
        {"if i,1,<,2", "output \"yes\\n\"", "else", "output \"no\\n\"", "endif", "repeat 2", "output \"r\\n\"",
         "endrepeat"},
        {"repeat 5", "if i,3,=,2", "exitrepeat", "endif", "addi 3,1", "endrepeat", "addi 4,1"},
        {"if i,1,>,2", "addi 3,1", "else", "repeat 3", "addi 4,1", "exitrepeat", "addi 6,1", "endrepeat",
         "addi 7,1", "endif", "addi 8,1"},
    };
    for (const std::vector<std::string>& lines : kScripts) {
        std::string text = Joined(lines);
        ExpectSameAsText(this, text, text.c_str());
    }
    // Deeper than the 32 levels a pass keeps: the extra levels are counted.
    std::vector<std::string> deep;
    for (int k = 0; k < 34; ++k) deep.push_back(k == 20 ? "if i,2,<,1" : "if i,1,<,2");
    deep.push_back("addi 3,1");
    deep.push_back("else");
    deep.push_back("addi 4,1");
    for (int k = 0; k < 34; ++k) deep.push_back("endif");
    deep.push_back("addi 6,1");
    ExpectSameAsText(this, Joined(deep), "34 nested ifs");
}

}  // namespace
