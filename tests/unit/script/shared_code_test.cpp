// Scripts compiled from one text share their compiled lines: each still runs
// its own passes (where it stands, what it waits for), the lines live as
// long as one script holds them, and a text whose lines depend on the macro
// list is compiled anew each time.
#include <string>
#include <tuple>
#include <vector>

#include "script_fixture.h"

class SharedCodeTest : public ScriptTest {};

namespace {

// What one pass left: the counters of the bank, and where the script stands.
using PassState = std::tuple<int, int, int, int, int, int>;

PassState After(const KVE_scripter* s) {
    return {gScriptVars.ints[0], gScriptVars.ints[1], gScriptVars.ints[2],
            s->startWith ? s->startWith->line : 0, s->waitForExecution, s->looping};
}

// Runs the passes of `order` (indexes into scripts) and notes each one's end.
std::vector<PassState> RunPasses(const std::vector<KVE_scripter*>& scripts, const std::vector<int>& order) {
    for (int& r : gScriptVars.ints) r = 0;
    std::vector<PassState> seen;
    for (int k : order) {
        ExecuteKVECommandScript(scripts[size_t(k)]);
        seen.push_back(After(scripts[size_t(k)]));
    }
    return seen;
}

}  // namespace

// Two scripts of one text, their passes interleaved, end every pass as two
// scripts of texts that differ by an empty line (compiled each on its own).
TEST_F(SharedCodeTest, ScriptsOfOneTextRunTheirOwnPasses) {
    const std::string text = ScriptLines({"addi 1,1", "idle 0", "repeat 2", "addi 2,1", "endrepeat", "if i,1,>,3",
                                          "exitloop", "endif", "loop", "addi 3,1", "idle 0", "endloop"});
    KVE_scripter* a = Compile(text);
    KVE_scripter* b = Compile(text);
    KVE_scripter* c = Compile(text + "\r");
    KVE_scripter* d = Compile(text + "\r\r");
    ASSERT_NE(nullptr, a->allCompiled);
    EXPECT_EQ(a->allCompiled, b->allCompiled);
    EXPECT_NE(c->allCompiled, d->allCompiled);
    EXPECT_EQ(a->blocksResolved, b->blocksResolved);

    const std::vector<int> order = {0, 0, 1, 0, 1, 1, 1, 0, 0, 1, 0, 1};
    EXPECT_EQ(RunPasses({c, d}, order), RunPasses({a, b}, order));
}

// Lines outlive the script that compiled them while another one holds them,
// and a script compiled anew from another text lets go of its old lines.
TEST_F(SharedCodeTest, LinesLastWhileAScriptHoldsThem) {
    const std::string text = ScriptLines({"loop", "addi 1,1", "endloop"});
    KVE_scripter* first = NewKVEScript(text.c_str());
    KVE_scripter* second = Compile(text);
    KVE_scripter* third = Compile(text);
    DisposeScript(first);
    gScriptVars.ints[0] = 0;
    ExecuteKVECommandScript(second);
    ExecuteKVECommandScript(third);
    EXPECT_EQ(2, gScriptVars.ints[0]);

    // The second takes another text; the third still runs the old lines.
    KVE_CopyString(second->contents, ScriptLines({"addi 2,5"}).c_str());
    CompileScript(second);
    ExecuteKVECommandScript(second);
    ExecuteKVECommandScript(third);
    EXPECT_EQ(5, gScriptVars.ints[1]);
    EXPECT_EQ(3, gScriptVars.ints[0]);

    // Once nobody holds the old lines, the text compiles to new ones.
    KVE_CopyString(third->contents, "");
    CompileScript(third);
    KVE_scripter* again = Compile(text);
    ExecuteKVECommandScript(again);
    EXPECT_EQ(4, gScriptVars.ints[0]);
}

// A word that names no instruction is a macro call once the macro exists:
// the same text compiles to other lines after the macro was defined.
TEST_F(SharedCodeTest, TextNamingAMacroSeesTheMacrosOfItsCompile) {
    const std::string caller = ScriptLines({"bump", "addi 1,1"});
    KVE_scripter* before = Compile(caller);
    Compile(ScriptLines({"begin bump", "addi 2,5", "end"}));
    KVE_scripter* after = Compile(caller);

    ExecuteKVECommandScript(before);
    EXPECT_EQ(1, gScriptVars.ints[0]);
    EXPECT_EQ(0, gScriptVars.ints[1]);
    ExecuteKVECommandScript(after);
    EXPECT_EQ(2, gScriptVars.ints[0]);
    EXPECT_EQ(5, gScriptVars.ints[1]);
}

// Compiling a text that defines a macro defines it again every time, also
// after another text gave the macro another body.
TEST_F(SharedCodeTest, TextDefiningAMacroDefinesItAtEveryCompile) {
    const std::string one = ScriptLines({"begin step", "addi 1,1", "end"});
    Compile(one);
    Compile(ScriptLines({"begin step", "addi 1,100", "end"}));
    Compile(one);
    Run(ScriptLines({"step"}));
    EXPECT_EQ(1, gScriptVars.ints[0]);
}
