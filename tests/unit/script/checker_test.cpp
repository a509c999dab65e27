// The script checker's findings and their exact texts.
#include "script_fixture.h"

using CheckerTest = ScriptTest;

// Each case gives a script, the exact console text the checker must print and the count it must
// return. Errors carry their line as l.N, and the count mismatches follow them in the order if,
// repeat, loop. A stray endif keeps the if count behind: in "depth stays below zero" the later
// balanced if-else-endif still reports its else and endif as out of place.
TEST_F(CheckerTest, Findings) {
    const struct {
        const char* name;
        std::string text;
        std::string expected;
        // Findings printed as WARNING are not counted: both unknown-word cases expect 0 although
        // they print text.
        int errors;
    } cases[] = {
        {"clean",
         ScriptLines({"if i,1,<,2", "seti 1,1", "else", "endif", "loop", "repeat 2", "exitrepeat", "endrepeat",
                      "exitloop", "endloop", "begin M", "end", "idle 1"}),
         "", 0},
        {"stray else then endif", ScriptLines({"seti 1,1", "seti 1,2", "else", "endif"}),
         "// ERROR l.3: \"else\" out of if-statement\n"
         "// ERROR l.4: \"endif\" out of if-statement\n"
         "// ERROR: Amount of \"if\" does not match amount of \"endif\"\n// if: 0\t\tendif: 1\n",
         3},
        {"depth stays below zero", ScriptLines({"endif", "if i,1,=,1", "else", "endif"}),
         "// ERROR l.1: \"endif\" out of if-statement\n// ERROR l.3: \"else\" out of if-statement\n"
         "// ERROR l.4: \"endif\" out of if-statement\n"
         "// ERROR: Amount of \"if\" does not match amount of \"endif\"\n// if: 1\t\tendif: 2\n",
         4},
        {"exitloop in repeat", ScriptLines({"repeat 1", "exitloop", "endrepeat", "loop", "exitloop", "endloop"}),
         "// ERROR l.2: \"exitloop\" out of loop\n", 1},
        {"repeat words", ScriptLines({"exitrepeat", "endrepeat", "repeat 1"}),
         "// ERROR l.1: \"exitrepeat\" out of repeat-loop\n// ERROR l.2: \"endrepeat\" out of repeat-loop\n", 1 + 1},
        {"unbalanced loops", ScriptLines({"loop", "loop", "endloop"}),
         "// ERROR: Amount of \"loop\" does not match amount of \"endloop\"\n// loop: 2\t\tendloop: 1\n", 1},
        {"all three counts in order", ScriptLines({"if i,1,=,1", "repeat 1", "loop"}),
         "// ERROR: Amount of \"if\" does not match amount of \"endif\"\n// if: 1\t\tendif: 0\n"
         "// ERROR: Amount of \"repeat\" does not match amount of \"endrepeat\"\n// repeat: 1\t\tendrepeat: 0\n"
         "// ERROR: Amount of \"loop\" does not match amount of \"endloop\"\n// loop: 1\t\tendloop: 0\n",
         3},
        {"unknown word shows its line", ScriptLines({"sndpaly 1 , 2 // try", "#Bogus x"}),
         "// WARNING l.1: Unknown command: sndpaly 1 , 2 \n// WARNING l.2: Unknown command: Bogus x\n", 0},
        {"forward macro is unknown", ScriptLines({"Later", "begin Later", "end"}),
         "// WARNING l.1: Unknown command: Later\n", 0},
        {"endloop out of loop", ScriptLines({"endloop", "loop"}), "// ERROR l.1: \"endloop\" out of loop\n", 1},
    };
    // Every case runs against the same fixture, so nothing from one case may be needed by the
    // next.
    for (const auto& c : cases) {
        // Cleared before each case so the expected text holds only that case's findings.
        Console().clear();
        EXPECT_EQ(c.errors, FindBugsInScript(c.text.c_str())) << c.name;
        EXPECT_EQ(c.expected, Console()) << c.name;
    }
}

// The misspelt word that warns in Findings is silent once Compile has defined a macro of that name
// before the check runs.
TEST_F(CheckerTest, KnownMacroIsNotReported) {
    Compile(ScriptLines({"begin sndpaly", "end"}));
    FindBugsInScript("sndpaly 1\r");
    EXPECT_EQ("", Console());
}

// Lines are split at carriage returns, and the text after the last one still counts as a line:
// "nope" is reported as l.2.
TEST_F(CheckerTest, LastLineWithoutLineEndIsChecked) {
    FindBugsInScript("seti 1,1\rnope");
    EXPECT_EQ("// WARNING l.2: Unknown command: nope\n", Console());
}
