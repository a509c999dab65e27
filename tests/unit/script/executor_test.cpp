// The compiler and the executor: kinds of lines, passes, loops, idles,
// counted and conditional blocks, macros and the text interpreter.
#include <cstring>
#include <string>

#include "script_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation hooks (its interface header is not
// always installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
// Set only in sanitizer builds. It decides whether the allocation-counting test at the end runs or
// skips.
#define KVE_COUNTS_ALLOCATIONS 1
#endif

using CompilerTest = ScriptTest;
using ExecutorTest = ScriptTest;

namespace {
// Walks the compiled instruction list from allCompiled along next and collects each instruction's
// type code in order.
std::vector<int> Kinds(KVE_scripter* s) {
    std::vector<int> kinds;
    for (KVE_comscrinstr* c = s->allCompiled; c; c = c->next) kinds.push_back(c->instructionType);
    return kinds;
}
}  // namespace

TEST_F(CompilerTest, CompilesKindsAndDropsUnknownWords) {
    KVE_scripter* s =
        Compile(ScriptLines({"if i,1,<,2", "else", "endif", "idle 1", "repeat 2", "endrepeat", "exitrepeat", "loop",
                             "endloop", "exitloop", "nosuchword 1", "", "// note", "seti 1,2"}));
    // Fourteen lines give eleven instructions: codes 1 to 10 for the block words in order, then 0
    // for seti. The unknown word, the empty line and the comment compile to nothing.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}), Kinds(s));
    EXPECT_EQ(s->allCompiled, s->startWith);
}

TEST_F(CompilerTest, HashPrefixesAndTrailingLineEnd) {
    // "##" sets both sendOut and selfReceive, while "#" sets only sendOut. Lines are split on
    // '\r', and the last line, which has none, is given one.
    KVE_scripter* s = Compile("##seti 1,4\r#seti 2,5\rseti 3,6");
    ASSERT_NE(nullptr, s->allCompiled);
    KVE_comscrinstr* c = s->allCompiled;
    EXPECT_EQ(1, c->sendOut);
    EXPECT_EQ(1, c->selfReceive);
    c = c->next;
    EXPECT_EQ(1, c->sendOut);
    EXPECT_EQ(0, c->selfReceive);
    c = c->next;
    EXPECT_STREQ("3,6\r", c->parms);  // the appended line end stays in the last line
    ExecuteKVECommandScript(s);
    EXPECT_EQ(4, R().ints[0]);
    EXPECT_EQ(5, R().ints[1]);
    EXPECT_EQ(6, R().ints[2]);
}

TEST_F(CompilerTest, FullTextWithoutFinalLineEndStaysInBounds) {
    std::string text = "seti 1,1\r";
    // 9 characters for the first line, plus max minus 17 carriage returns, plus the 8 of "seti
    // 2,9", makes exactly kScriptMaxChars. The full buffer keeps that length, and the last line
    // still runs.
    text += std::string(kScriptMaxChars - text.size() - 8, '\r');
    text += "seti 2,9";
    ASSERT_EQ(static_cast<size_t>(kScriptMaxChars), text.size());
    KVE_scripter* s = Run(text);
    EXPECT_EQ(static_cast<size_t>(kScriptMaxChars), std::strlen(s->contents));
    EXPECT_EQ(9, R().ints[1]);
}

TEST_F(CompilerTest, CompiledParametersAreCut) {
    std::string line = "output \"" + std::string(300, 'x') + "\"";
    KVE_scripter* s = Compile(line);
    ASSERT_NE(nullptr, s->allCompiled);
    // A line over 300 characters long keeps only kCompiledParmsSize - 1 characters of parameters,
    // leaving room for the terminator.
    EXPECT_EQ(static_cast<size_t>(kCompiledParmsSize - 1), std::strlen(s->allCompiled->parms));
}

TEST_F(ExecutorTest, ScriptWithoutLoopRunsOnce) {
    KVE_scripter* s = Run(ScriptLines({"addi 1,1"}));
    EXPECT_EQ(1, R().ints[0]);
    // After a pass with no loop, startWith is null. A later pass returns 0 and runs nothing, so i1
    // stays at 1.
    EXPECT_EQ(nullptr, s->startWith);
    EXPECT_EQ(0, ExecuteKVECommandScript(s));
    EXPECT_EQ(1, R().ints[0]);
}

TEST_F(ExecutorTest, LoopSectionRunsEveryPassUntilExitloop) {
    // addi 1,100 runs once before the loop, and the loop body makes i1 101. The expected values
    // show the single pass leaving looping mode. addi 3,1, behind endloop, waits for the next
    // pass, after which the script is finished.
    KVE_scripter* s =
        Run(ScriptLines({"addi 1,100", "loop", "addi 1,1", "if i,1,>,2", "exitloop", "endif", "endloop", "addi 3,1"}));
    // i1 > i2 at once, so the first pass leaves looping mode.
    EXPECT_EQ(101, R().ints[0]);
    EXPECT_EQ(0, s->looping);
    EXPECT_EQ(0, R().ints[2]);  // the line behind endloop runs in the next pass
    ExecuteKVECommandScript(s);
    EXPECT_EQ(1, R().ints[2]);
    EXPECT_EQ(nullptr, s->startWith);
}

TEST_F(ExecutorTest, LoopRunsOncePerPass) {
    // seti 2,1 runs only in the first pass. The loop adds 1 in that pass and in each of the four
    // further passes: 1 + 4 = 5.
    KVE_scripter* s = Run(ScriptLines({"seti 2,1", "loop", "addi 1,1", "endloop"}));
    for (int i = 0; i < 4; ++i) ExecuteKVECommandScript(s);
    EXPECT_EQ(5, R().ints[0]);
    EXPECT_EQ(1, s->looping);
}

TEST_F(ExecutorTest, IdleWaitsThenClearsThenRuns) {
    gCurrentTime = 1000;
    // At time 1000, "idle 0.5" becomes 500 ms. The pass at 1499 still waits. The pass at 1500 only
    // clears the wait. Only the pass after that runs addi 2,1, and addi 1,1 is never run again.
    KVE_scripter* s = Run(ScriptLines({"addi 1,1", "idle 0.5", "addi 2,1"}));
    EXPECT_EQ(1, s->waitForExecution);
    EXPECT_EQ(500, s->idleTime);
    gCurrentTime = 1499;
    ExecuteKVECommandScript(s);
    EXPECT_EQ(1, s->waitForExecution);
    gCurrentTime = 1500;
    ExecuteKVECommandScript(s);  // only clears the wait
    EXPECT_EQ(0, s->waitForExecution);
    EXPECT_EQ(0, R().ints[1]);
    ExecuteKVECommandScript(s);
    EXPECT_EQ(1, R().ints[1]);
    EXPECT_EQ(1, R().ints[0]);
}

TEST_F(ExecutorTest, IdleLengthsInMilliseconds) {
    const struct {
        const char* line;
        long ms;
    } cases[] = {
        {"idle 0.5", 500}, {"idle 0.7", 700}, {"idle 2.3", 2300}, {"idle 0.0009", 0}, {"idle", 0}, {"idle -1", -1000},
    };
    for (const auto& c : cases) {
        gCurrentTime = 5000;
        KVE_scripter* s = Run(ScriptLines({c.line, "addi 1,1"}));
        EXPECT_EQ(c.ms, s->idleTime) << c.line;
        // Time is moved on by the wait's length, with negative lengths moved by 0. The next pass
        // should then find the wait over and only clear it.
        gCurrentTime = 5000 + (c.ms > 0 ? c.ms : 0);
        ExecuteKVECommandScript(s);  // the wait is over: only cleared
        EXPECT_EQ(0, s->waitForExecution) << c.line;
    }
}

TEST_F(ExecutorTest, IdleInsideLoopRestartsAtLoop) {
    // The first pass stops at "idle 0" after addi 1,1. The second pass clears the wait. The third
    // pass starts again at loop, not after idle, so i1 becomes 2 and addi 2,1 never runs.
    KVE_scripter* s = Run(ScriptLines({"loop", "addi 1,1", "idle 0", "addi 2,1", "endloop"}));
    EXPECT_EQ(1, R().ints[0]);
    ExecuteKVECommandScript(s);  // clears the wait
    ExecuteKVECommandScript(s);
    EXPECT_EQ(2, R().ints[0]);
    EXPECT_EQ(0, R().ints[1]);
}

TEST_F(ExecutorTest, ScriptStartHoldsTheScript) {
    gCurrentTime = 10;
    KVE_scripter* s = Compile(ScriptLines({"addi 1,1"}));
    // A start time later than gCurrentTime keeps the pass from running anything until the clock
    // reaches it.
    s->scriptStart = 20;
    ExecuteKVECommandScript(s);
    EXPECT_EQ(0, R().ints[0]);
    gCurrentTime = 20;
    ExecuteKVECommandScript(s);
    EXPECT_EQ(1, R().ints[0]);
}

TEST_F(ExecutorTest, RepeatBlocks) {
    const struct {
        const char* name;
        std::string text;
        int i1, i2;
    } cases[] = {
        {"three times", ScriptLines({"repeat 3", "addi 1,1", "endrepeat"}), 3, 0},
        {"zero skips", ScriptLines({"repeat 0", "addi 1,1", "endrepeat", "addi 2,1"}), 0, 1},
        {"nested", ScriptLines({"repeat 2", "repeat 3", "addi 1,1", "endrepeat", "addi 2,1", "endrepeat"}), 6, 2},
        {"negative opens nothing", ScriptLines({"repeat -1", "addi 1,1", "endrepeat"}), 1, 0},
        {"exitrepeat continues", ScriptLines({"repeat 5", "addi 1,1", "exitrepeat", "addi 2,1", "endrepeat"}), 1, 1},
        // The endrepeat of a block nested in skipped lines closes the zero level.
        {"zero closed early", ScriptLines({"repeat 0", "repeat 4", "addi 1,1", "endrepeat", "addi 2,1", "endrepeat"}),
         0, 1},
        {"count from i1", ScriptLines({"seti 1,4", "repeat", "addi 2,1", "endrepeat"}), 4, 4},
    };
    // Trace for "nested": the inner block adds 3 to i1 on each of the 2 outer rounds, giving 6,
    // and i2 gets one per round, giving 2. With "repeat -1" no block opens, so the body runs once
    // and the endrepeat is stray.
    for (const auto& c : cases) {
        // Every case runs in the same fixture, so the two registers it checks are zeroed first.
        R().ints[0] = R().ints[1] = 0;
        Run(c.text);
        EXPECT_EQ(c.i1, R().ints[0]) << c.name;
        EXPECT_EQ(c.i2, R().ints[1]) << c.name;
    }
}

TEST_F(ExecutorTest, Conditions) {
    R().ints[0] = 1;
    R().ints[1] = 2;
    R().floats[0] = 2.5;
    R().floats[1] = 2.5;
    R().bools[0] = 1;
    R().bools[1] = 1;
    KVE_CopyString(R().strings[0], "Abc");
    KVE_CopyString(R().strings[1], "abc");
    const struct {
        char type;
        const char* op;
        int expected;
    } cases[] = {
        {'i', "<", 1},  {'i', ">", 0},  {'i', "<=", 1}, {'i', ">=", 0}, {'i', "=", 0},  {'i', "!=", 1},
        {'f', "<=", 1}, {'f', ">=", 1}, {'f', "=", 1},  {'f', "<", 0},  {'b', "<", 0},  {'b', ">=", 0},
        {'b', "=", 1},  {'b', "!=", 0}, {'s', "=", 0},  {'s', "!=", 1}, {'s', "<", 0},  {'i', "<>", 0},
        {'x', "=", 0},
    };
    // Register 1 is compared with register 2 of the given type. Both bools are 1, yet only "="
    // holds. "Abc" and "abc" are unequal, so the string test is case-sensitive. The unknown
    // operator "<>" and the unknown type 'x' both give 0.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, KVE_GetScriptConditionalResult(c.type, 1, c.op, 2)) << c.type << c.op;
    EXPECT_EQ(0, KVE_GetScriptConditionalResult('i', 0, "<", 17));  // outside the bank: false
}

TEST_F(ExecutorTest, IfElseBranches) {
    // i1 is 0 and i2 is 5, so the first if takes its then-branch (i3 = 1) and the second takes its
    // else-branch (i4 = 2).
    R().ints[1] = 5;
    Run(ScriptLines({"if i,1,<,2", "seti 3,1", "else", "seti 3,2", "endif", "if i,2,<,1", "seti 4,1", "else",
                     "seti 4,2", "endif"}));
    EXPECT_EQ(1, R().ints[2]);
    EXPECT_EQ(2, R().ints[3]);
}

namespace {
// The two ways a script runs: over its compiled lines, or line by line from
// its text when it compiled to nothing.
enum class Path { Compiled, Text };
const Path kBothPaths[] = {Path::Compiled, Path::Text};
const char* PathName(Path p) { return p == Path::Compiled ? "compiled" : "text"; }
}  // namespace

class BothPathsTest : public ScriptTest {
protected:
    // Runs one pass of `text` on the given path.
    KVE_scripter* RunOn(Path path, const std::string& text) {
        KVE_scripter* s = Compile(text);
        // Removing the compiled code makes the pass read the script's text line by line.
        if (path == Path::Text) RemoveCompiledCodeFromScript(s);
        ExecuteKVECommandScript(s);
        return s;
    }
};

// Two paths × two types × three relations × six operators gives 72 runs.
TEST_F(BothPathsTest, EveryOperatorOnSmallerEqualAndGreaterValues) {
    const struct {
        const char* op;
        int whenLess, whenEqual, whenGreater;
    } ops[] = {
        {"<", 1, 0, 0}, {">", 0, 0, 1}, {"<=", 1, 1, 0}, {">=", 0, 1, 1}, {"=", 0, 1, 0}, {"!=", 1, 0, 1},
    };
    // Register 1 against register 2. The float pairs differ only below the
    // whole number, so comparing them as integers would tie.
    const struct {
        const char* relation;
        int i1, i2;
        float f1, f2;
    } values[] = {
        {"less", -3, 4, 2.25f, 2.75f},
        {"equal", 7, 7, -1.5f, -1.5f},
        {"greater", 0, -1, -0.25f, -0.75f},
    };
    for (Path path : kBothPaths) {
        for (const char type : {'i', 'f'}) {
            for (int v = 0; v < 3; ++v) {
                for (const auto& o : ops) {
                    SCOPED_TRACE(testing::Message() << PathName(path) << ": " << type << " " << values[v].relation
                                                    << " " << o.op);
                    R().ints[0] = values[v].i1;
                    R().ints[1] = values[v].i2;
                    R().floats[0] = values[v].f1;
                    R().floats[1] = values[v].f2;
                    // i16 is cleared before each run, so a run that takes neither branch shows as
                    // 0, not as the last run's result.
                    R().ints[15] = 0;
                    const std::string condition = std::string("if ") + type + ",1," + o.op + ",2";
                    RunOn(path, ScriptLines({condition.c_str(), "seti 16,1", "else", "seti 16,2", "endif"}));
                    // v indexes values: 0 is less, 1 is equal, 2 is greater. The operator's column
                    // for that relation gives the expected outcome.
                    const int expected = v == 0 ? o.whenLess : v == 1 ? o.whenEqual : o.whenGreater;
                    EXPECT_EQ(expected ? 1 : 2, R().ints[15]);
                }
            }
        }
    }
}

TEST_F(BothPathsTest, NestedElseBelongsToItsOwnIf) {
    // Conditions i1, i2, i3 (1 true, 0 false, tested against i16 = 1); each
    // branch counts its runs in its own register from i4 on.
    const std::string twoLevels = ScriptLines({
        "if i,1,=,16",
        "  addi 4,1",
        "  if i,2,=,16",
        "    repeat 2",
        "      addi 5,1",
        "    endrepeat",
        "  else",
        "    addi 6,1",
        "  endif",
        "  addi 7,1",
        "else",
        "  repeat 3",
        "    if i,2,=,16",
        "      addi 8,1",
        "    else",
        "      addi 9,1",
        "    endif",
        "  endrepeat",
        "  addi 10,1",
        "endif",
        "addi 11,1",
    });
    const std::string threeLevels = ScriptLines({
        "if i,1,=,16",
        "  if i,2,=,16",
        "    if i,3,=,16",
        "      addi 4,1",
        "    else",
        "      repeat 2",
        "        addi 5,1",
        "      endrepeat",
        "    endif",
        "    addi 6,1",
        "  else",
        "    if i,3,=,16",
        "      addi 7,1",
        "    else",
        "      addi 8,1",
        "    endif",
        "  endif",
        "  addi 9,1",
        "else",
        "  if i,2,=,16",
        "    addi 10,1",
        "  else",
        "    repeat 2",
        "      if i,3,=,16",
        "        addi 11,1",
        "      else",
        "        addi 12,1",
        "      endif",
        "    endrepeat",
        "  endif",
        "endif",
        "addi 13,1",
    });
    const struct {
        const std::string* text;
        int a, b, c;
        std::vector<int> counts;  // i4 onwards
    } cases[] = {
        {&twoLevels, 1, 1, 0, {1, 2, 0, 1, 0, 0, 0, 1}},
        {&twoLevels, 1, 0, 0, {1, 0, 1, 1, 0, 0, 0, 1}},
        {&twoLevels, 0, 1, 0, {0, 0, 0, 0, 3, 0, 1, 1}},
        {&twoLevels, 0, 0, 0, {0, 0, 0, 0, 0, 3, 1, 1}},
        {&threeLevels, 1, 1, 1, {1, 0, 1, 0, 0, 1, 0, 0, 0, 1}},
        {&threeLevels, 1, 1, 0, {0, 2, 1, 0, 0, 1, 0, 0, 0, 1}},
        {&threeLevels, 1, 0, 1, {0, 0, 0, 1, 0, 1, 0, 0, 0, 1}},
        {&threeLevels, 1, 0, 0, {0, 0, 0, 0, 1, 1, 0, 0, 0, 1}},
        {&threeLevels, 0, 1, 1, {0, 0, 0, 0, 0, 0, 1, 0, 0, 1}},
        {&threeLevels, 0, 1, 0, {0, 0, 0, 0, 0, 0, 1, 0, 0, 1}},
        {&threeLevels, 0, 0, 1, {0, 0, 0, 0, 0, 0, 0, 2, 0, 1}},
        {&threeLevels, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 2, 1}},
    };
    for (Path path : kBothPaths) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << PathName(path) << ": " << (c.text == &twoLevels ? "two" : "three")
                                            << " levels, conditions " << c.a << c.b << c.c);
            // Zeroes every register so counts from the previous case do not carry over.
            for (int& r : R().ints) r = 0;
            R().ints[0] = c.a;
            R().ints[1] = c.b;
            R().ints[2] = c.c;
            R().ints[15] = 1;
            RunOn(path, *c.text);
            // Copies the registers from i4 (index 3) on, as many as the case lists.
            const std::vector<int> counts(R().ints + 3, R().ints + 3 + c.counts.size());
            EXPECT_EQ(c.counts, counts);
        }
    }
}

TEST_F(ExecutorTest, StrayElseAndEndifDoNothing) {
    // The leading else and endif and the later endif have no open if. They change nothing, and
    // both addi lines run.
    Run(ScriptLines({"else", "endif", "addi 1,1", "endif", "addi 1,1"}));
    EXPECT_EQ(2, R().ints[0]);
}

TEST_F(ExecutorTest, MoreThan32OpenLevelsNeverCrash) {
    std::string deep;
    // Forty if/repeat pairs open 80 levels. Every condition holds, so the body and the line after
    // all closers each run once.
    for (int i = 0; i < 40; ++i) deep += "if i,1,=,1\rrepeat 1\r";
    deep += "addi 2,1\r";
    for (int i = 0; i < 40; ++i) deep += "endrepeat\rendif\r";
    deep += "addi 3,1\r";
    Run(deep);
    EXPECT_EQ(1, R().ints[1]);
    EXPECT_EQ(1, R().ints[2]);
}

TEST_F(ExecutorTest, MacrosBindAtCompileTime) {
    // The call before the definition is dropped; the call after it runs.
    Run(ScriptLines({"Inc", "begin Inc", "addi 1,1", "end", "Inc", "Inc"}));
    EXPECT_EQ(2, R().ints[0]);
    EXPECT_STREQ("Inc", baseMacro.next->name);
    // A later definition of the same name gives every bound call the new body.
    KVE_scripter* caller = Compile(ScriptLines({"Inc"}));
    // The redefinition reuses the macro entry, so the earlier caller's compiled call now adds 10:
    // 2 + 10 = 12.
    Compile(ScriptLines({"begin Inc", "addi 1,10", "end"}));
    EXPECT_EQ(nullptr, baseMacro.next->next);  // reused, not duplicated
    ExecuteKVECommandScript(caller);
    EXPECT_EQ(12, R().ints[0]);
}

TEST_F(ExecutorTest, MacroWithoutEndHasNoBody) {
    // A begin without end still registers the macro, but with no body. Calling it later does
    // nothing, and the following line runs.
    Run(ScriptLines({"begin Open", "addi 1,1"}));
    ASSERT_NE(nullptr, GetMacro("Open"));
    EXPECT_EQ(nullptr, GetMacro("Open")->theScript);
    Run(ScriptLines({"Open", "addi 2,1"}));
    EXPECT_EQ(0, R().ints[0]);
    EXPECT_EQ(1, R().ints[1]);
}

TEST_F(ExecutorTest, MacroActsForItsCaller) {
    human_being* h = NewObject("hero");
    Compile(ScriptLines({"begin M", "seti 1,1", "end"}));
    KVE_scripter* s = Attach(h, ScriptLines({"M"}), 1);
    // Cleared first, so the check proves the macro, run from the script attached to h, set the
    // target to h.
    gHumanScriptTarget = nullptr;
    ExecuteKVECommandScript(s);
    EXPECT_EQ(h, gHumanScriptTarget);
}

TEST_F(ExecutorTest, SelfCallingMacroIsCutOff) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"one call", ScriptLines({"begin Inc", "addi 3,1", "end", "begin Again", "addi 1,1", "Again", "end", "Again",
                                  "Inc", "addi 2,1"})},
        // Two calls per level would double the work at every level.
        {"two calls", ScriptLines({"begin Inc", "addi 3,1", "end", "begin Again", "addi 1,1", "Again", "Again", "end",
                                   "Again", "Inc", "addi 2,1"})},
    };
    for (const auto& c : cases) {
        R().ints[0] = R().ints[1] = R().ints[2] = 0;
        Console().clear();
        // Each case starts from reset state, with no macros left from the previous case and the
        // console capture installed again.
        KVE_ResetAllState();
        toConsole = kvetest::CaptureConsole;
        KVE_scripter* s = Run(c.text);
        // The self-call is stopped at a depth the test bounds between 2 and 64 runs of its body.
        // The console names the cut-off, the pass continues to addi 2,1, Inc runs once, and the
        // script ends.
        EXPECT_GT(R().ints[0], 1) << c.name;
        EXPECT_LE(R().ints[0], 64) << c.name;
        EXPECT_EQ(1, R().ints[1]) << c.name;  // the calling pass goes on
        EXPECT_EQ(1, R().ints[2]) << c.name;  // and calls macros again once unwound
        EXPECT_NE(std::string::npos, Console().find("too deeply")) << c.name;
        EXPECT_EQ(nullptr, s->startWith) << c.name;
    }
}

TEST_F(ExecutorTest, TextInterpreterRunsScriptsThatCompiledToNothing) {
    // The calls compile to nothing (no macro yet), so the text is interpreted;
    // by then the macro exists.
    KVE_scripter* s = Compile(ScriptLines({"Later", "Later"}));
    // Both calls are dropped at compile time, leaving no compiled code. The pass therefore
    // interprets the text after the macro has been defined.
    EXPECT_EQ(nullptr, s->allCompiled);
    Compile(ScriptLines({"begin Later", "addi 1,1", "end"}));
    ExecuteKVECommandScript(s);
    EXPECT_EQ(2, R().ints[0]);
    ExecuteKVECommandScript(s);
    EXPECT_EQ(2, R().ints[0]);  // finished
}

TEST_F(ExecutorTest, TextInterpreterLoopsAndRepeats) {
    // The first pass runs Tick once before the loop and twice in the repeat, making 3. The next
    // pass runs only the loop section: 3 + 2 = 5.
    KVE_scripter* s = Compile(ScriptLines({"Tick", "loop", "repeat 2", "Tick", "endrepeat", "endloop"}));
    RemoveCompiledCodeFromScript(s);  // block words always compile: force the text path
    Compile(ScriptLines({"begin Tick", "addi 1,1", "end"}));
    ExecuteKVECommandScript(s);
    EXPECT_EQ(3, R().ints[0]);
    ExecuteKVECommandScript(s);
    EXPECT_EQ(5, R().ints[0]);
}

TEST_F(ExecutorTest, LevelChangeStopsPasses) {
    KVE_scripter* s = Compile(ScriptLines({"addi 1,1"}));
    levelChanged = 1;
    // While levelChanged is set, a pass returns 1 and runs nothing. The same script runs normally
    // once the flag is cleared.
    EXPECT_EQ(1, ExecuteKVECommandScript(s));
    EXPECT_EQ(0, R().ints[0]);
    levelChanged = 0;
    ExecuteKVECommandScript(s);
    EXPECT_EQ(1, R().ints[0]);
}

TEST(Random, SequenceIsBitExact) {
    KVE_ResetAllState();
    RANROT_init(0);
    // These exact values for seed 0 pin the generator's internal state and its first output.
    EXPECT_EQ(0, gRANROT_m_low);
    EXPECT_EQ(-1, gRANROT_m_high);
    EXPECT_EQ(-65537, RANROT_rand());
    EXPECT_EQ(-65537, gRANROT_m_low);
    RANROT_init(12345);
    int a[5];
    for (int& v : a) v = MyRandom();
    // Reseeding with the same value must make RANROT_rand repeat the five values MyRandom gave.
    RANROT_init(12345);
    for (int v : a) EXPECT_EQ(v, RANROT_rand());
}

#if defined(KVE_COUNTS_ALLOCATIONS)
namespace {
// Heap allocations counted while armed (the sanitizer runtime calls the hook
// for every malloc and new of the process).
volatile bool gCountAllocations = false;
volatile long gAllocations = 0;
// Counts every allocation while armed. Frees are ignored, since only the allocation count is
// checked.
void CountMalloc(const volatile void*, size_t) {
    if (gCountAllocations) gAllocations = gAllocations + 1;
}
void IgnoreFree(const volatile void*) {}
}  // namespace
#endif

TEST_F(ExecutorTest, PassesAllocateNothing) {
#if !defined(KVE_COUNTS_ALLOCATIONS)
    GTEST_SKIP() << "allocation counting needs the sanitizer runtime";
#else
    // Static, so the hooks are installed once per process even if the test runs again. The install
    // call returns nonzero on success.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(CountMalloc, IgnoreFree) != 0;
    ASSERT_TRUE(installed);
    Compile(ScriptLines({"begin Step", "addi 5,1", "end"}));
    const std::string text =
        ScriptLines({"loop", "repeat 20", "seti 1,7", "addi 1,i2", "multi 1,2", "setf 2,i1", "addf 2,0.5", "multf 2,f2",
                     "if i,1,>,2", "sets 3,i1", "else", "sets 3,\"x\"", "endif", "Step", "endrepeat", "endloop"});
    KVE_scripter* compiled = Compile(text);
    KVE_scripter* interpreted = Compile(text);
    RemoveCompiledCodeFromScript(interpreted);  // the text interpreter's path
    for (KVE_scripter* s : {compiled, interpreted}) {
        // The first pass is not counted, so any one-time allocation it makes is not held against
        // the later passes.
        ExecuteKVECommandScript(s);  // first pass outside the count
        gAllocations = 0;
        gCountAllocations = true;
        for (int pass = 0; pass < 10; ++pass) ExecuteKVECommandScript(s);
        gCountAllocations = false;
        EXPECT_EQ(0, gAllocations) << (s == compiled ? "compiled" : "text");
    }
    // Each script runs 11 passes of 20 Step calls, so the two scripts together add 2 × 11 × 20 =
    // 440 to i5.
    EXPECT_EQ(22 * 20, R().ints[4]);
#endif
}
