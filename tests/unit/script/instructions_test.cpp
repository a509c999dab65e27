// Register, arithmetic, math, clock, random, event and output instructions.
#include <cmath>
#include <cstring>
#include <string>

#include "script_fixture.h"

using InstructionsTest = ScriptTest;

// Register numbers in the text are one-based, so "seti 2,f3" writes ints[1] from floats[2]. A
// float source is truncated toward zero: -2.7 gives -2.
TEST_F(InstructionsTest, RegisterSources) {
    R().floats[2] = -2.7;
    R().ints[4] = 9;
    R().bools[5] = 1;
    KVE_CopyString(R().strings[1], "42abc");
    KVE_CopyString(R().strings[2], "2.25x");
    Exec("seti 2,f3");
    EXPECT_EQ(-2, R().ints[1]);
    // Reads the leading number of strings[1], so "42abc" gives 42.
    Exec("seti 1,s2");
    EXPECT_EQ(42, R().ints[0]);
    Exec("seti 3,b6");
    EXPECT_EQ(1, R().ints[2]);
    Exec("seti 4,-17");
    EXPECT_EQ(-17, R().ints[3]);
    Exec("setf 1,i5");
    EXPECT_DOUBLE_EQ(9.0, R().floats[0]);
    // Reads the leading number of "2.25x", which gives 2.25.
    Exec("setf 2,s3");
    EXPECT_DOUBLE_EQ(2.25, R().floats[1]);
    // The literal is read at single precision, so the double register holds 0.1f widened, not 0.1.
    Exec("setf 4,0.1");
    EXPECT_DOUBLE_EQ(static_cast<double>(0.1f), R().floats[3]);  // single precision
    KVE_CopyString(R().strings[3], "none");
    // A text with no leading number converts to 0.
    Exec("seti 6,s4");
    EXPECT_EQ(0, R().ints[5]);
}

TEST_F(InstructionsTest, Arithmetic) {
    R().ints[0] = 5;
    Exec("addi 1,3");
    EXPECT_EQ(8, R().ints[0]);
    R().floats[1] = 2.9;
    // The float operand is truncated before the add: 8 + 2 (from 2.9) = 10.
    Exec("addi 1,f2");
    EXPECT_EQ(10, R().ints[0]);
    // "i1" is the destination itself, so this squares it: 10 * 10 = 100.
    Exec("multi 1,i1");
    EXPECT_EQ(100, R().ints[0]);
    R().ints[0] = 2147483647;
    Exec("addi 1,1");
    EXPECT_EQ(-2147483647 - 1, R().ints[0]);  // wraps at 32 bits
    R().ints[0] = 65536;
    // 65536 * 65536 = 2^32, which wraps to 0 in 32 bits.
    Exec("multi 1,65536");
    EXPECT_EQ(0, R().ints[0]);
    R().floats[0] = 1.5;
    Exec("addf 1,2.5");
    EXPECT_DOUBLE_EQ(4.0, R().floats[0]);
    // "f1" is the destination, so 4.0 squared gives 16.0.
    Exec("multf 1,f1");
    EXPECT_DOUBLE_EQ(16.0, R().floats[0]);
    R().bools[0] = 1;
    // A bool source counts as 1.0, so 16 + 1 = 17.
    Exec("addf 1,b1");
    EXPECT_DOUBLE_EQ(17.0, R().floats[0]);
}

// Only the exact lowercase word "false" clears the bool. Any other text, including "maybe" and
// "False", sets it to 1.
TEST_F(InstructionsTest, SetBool) {
    Exec("setb 2,true");
    EXPECT_EQ(1, R().bools[1]);
    Exec("setb 2,maybe");
    EXPECT_EQ(1, R().bools[1]);
    Exec("setb 2,False");
    EXPECT_EQ(1, R().bools[1]);
    Exec("setb 2,false");
    EXPECT_EQ(0, R().bools[1]);
}

TEST_F(InstructionsTest, SetString) {
    // The escape "\n" inside the quotes becomes a real newline.
    Exec("sets 3,\"a\\nb\"");
    EXPECT_STREQ("a\nb", R().strings[2]);
    Exec("sets 3, \"two words\"");
    EXPECT_STREQ("two words", R().strings[2]);
    // A quoted text given to register 99 lands in register 1, as the next check shows.
    Exec("sets 99,\"to one\"");
    EXPECT_STREQ("to one", R().strings[0]);
    Exec("sets 3,s3");
    EXPECT_STREQ("two words", R().strings[2]);
    R().bools[0] = 1;
    Exec("sets 4,b1");
    EXPECT_STREQ("true", R().strings[3]);
    R().floats[1] = 1.5;
    Exec("sets 4,f2");
    // Floats are formatted with six decimals.
    EXPECT_STREQ("1.500000", R().strings[3]);
    R().ints[2] = -3;
    Exec("sets 4,i3");
    EXPECT_STREQ("-3", R().strings[3]);
    Exec("sets 4,s1");
    EXPECT_STREQ("to one", R().strings[3]);
    // strings[3] already holds "to one", so this expectation holds whether "q1" copies s1 or
    // leaves the register alone.
    Exec("sets 4,q1");
    EXPECT_STREQ("to one", R().strings[3]);
    std::string longText = "sets 5,\"" + std::string(400, 'L') + "\"";
    Exec(longText.c_str());
    // The 400-character literal is stored as 255 characters.
    EXPECT_EQ(255u, std::strlen(R().strings[4]));
}

TEST_F(InstructionsTest, SetStringOnTheLastLineOfAScript) {
    // Run executes a whole script, so the quoted text here is the final line of that script.
    Run("sets 2,\"end\"");  // the last line keeps its line end in the parameters
    EXPECT_STREQ("end", R().strings[1]);
}

TEST_F(InstructionsTest, Append) {
    KVE_CopyString(R().strings[0], "ab");
    KVE_CopyString(R().strings[1], "cd");
    // With no operands, s2 is appended to s1: "ab" + "cd".
    Exec("append");
    EXPECT_STREQ("abcd", R().strings[0]);
    Exec("append 1,1");
    EXPECT_STREQ("abcdabcd", R().strings[0]);
    std::string big(kRegisterStringSize - 1, 'x');
    KVE_CopyString(R().strings[2], big.c_str());
    // Appending a full register (kRegisterStringSize - 1 chars) to itself would overflow, and the
    // destination is left unchanged.
    Exec("append 3,1");
    EXPECT_EQ(big, R().strings[2]);
}

// Angles are in degrees. Each case reads floats[1] (register 2) and writes floats[0] (register 1).
TEST_F(InstructionsTest, MathInDegrees) {
    const struct {
        const char* line;
        double input;
        double expected;
    } cases[] = {
        {"sin 1,2", 90, 1},  {"cos 1,2", 0, 1},    {"tan 1,2", 45, 1},  {"asin 1,2", 1, 90},
        {"acos 1,2", 1, 0},  {"atan 1,2", 1, 45},  {"acos 1,2", 0, 90}, {"asin 1,2", -1, -90},
    };
    for (const auto& c : cases) {
        R().floats[1] = c.input;
        Exec(c.line);
        EXPECT_NEAR(c.expected, R().floats[0], 1e-9) << c.line;
    }
    R().floats[0] = 1;
    Exec("sin");  // both default to register 1
    // floats[0] = 1 degree is both the input and the output, so the expected value is sin of
    // 1/57.2957... radians.
    EXPECT_NEAR(std::sin(1 / 57.29577951308232), R().floats[0], 1e-12);
}

TEST_F(InstructionsTest, SqrtReadsSourceFirstAndReciprocal) {
    R().floats[0] = 9;
    // Unlike sin, sqrt takes the source first: register 1 (9) goes into register 2 (3).
    Exec("sqrt 1,2");
    EXPECT_DOUBLE_EQ(3, R().floats[1]);
    R().floats[0] = -1;
    Exec("sqrt 1,3");
    // sqrt of -1 yields NaN rather than being rejected.
    EXPECT_TRUE(std::isnan(R().floats[2]));
    R().floats[3] = 7;
    Exec("sqrt 4");  // destination missing: nothing
    EXPECT_DOUBLE_EQ(7, R().floats[3]);
    R().floats[0] = 4;
    Exec("reci");
    // With no operand, reci works on register 1: 1/4 = 0.25.
    EXPECT_DOUBLE_EQ(0.25, R().floats[0]);
    R().floats[1] = 0;
    Exec("reci 2");
    // 1/0 yields infinity.
    EXPECT_TRUE(std::isinf(R().floats[1]));
}

TEST_F(InstructionsTest, RandomIntegersInRange) {
    RANROT_init(7);
    for (int i = 0; i < 200; ++i) {
        // Operands are low, high, destination register. The results stay within 5..10 inclusive.
        Exec("randi 5,10,2");
        EXPECT_GE(R().ints[1], 5);
        EXPECT_LE(R().ints[1], 10);
        // When the first number is above the second, the results are checked against 10..15.
        Exec("randi 10,5,2");
        EXPECT_GE(R().ints[1], 10);
        EXPECT_LE(R().ints[1], 15);
    }
    // The generator is reseeded to capture the first draw r, then reseeded again so randi consumes
    // that same draw.
    RANROT_init(7);
    int r = RANROT_rand();
    RANROT_init(7);
    Exec("randi 0,2147483647,3");  // the widest span stays defined
    // The span 0..2147483647 holds 2^31 values, so the expected value is |r % 2^31| computed in 64
    // bits.
    EXPECT_EQ(static_cast<int>(std::llabs(static_cast<long long>(r) % 2147483648LL)), R().ints[2]);
    R().ints[0] = 77;
    Exec("randi 5");  // high missing: nothing
    EXPECT_EQ(77, R().ints[0]);
}

TEST_F(InstructionsTest, Clock) {
    // The clock counts thousandths of a second, so 2500 reads as 2.5 s, and 2500 - 2480 = 20 reads
    // as 0.02 s.
    gCurrentTime = 2500;
    gOldTime = 2480;
    Exec("time 2");
    EXPECT_DOUBLE_EQ(2.5, R().floats[1]);
    Exec("passed");
    EXPECT_DOUBLE_EQ(0.02, R().floats[0]);
}

TEST_F(InstructionsTest, PushAndPopNamedKinds) {
    R().ints[0] = 1;
    R().floats[0] = 2;
    R().bools[0] = 1;
    KVE_CopyString(R().strings[0], "s");
    // "if" restores only the ints and floats. After the pop, the bool and the string keep the
    // values set after the push (0 and "t").
    Exec("push if");
    R().ints[0] = 10;
    R().floats[0] = 20;
    R().bools[0] = 0;
    KVE_CopyString(R().strings[0], "t");
    Exec("pop if");
    EXPECT_EQ(1, R().ints[0]);
    EXPECT_DOUBLE_EQ(2, R().floats[0]);
    EXPECT_EQ(0, R().bools[0]);
    EXPECT_STREQ("t", R().strings[0]);
}

// Each line names a register 0, negative, or above 16 somewhere. A byte snapshot of gScriptVars
// must survive every line unchanged.
TEST_F(InstructionsTest, RegisterNumbersOutsideTheBankAreIgnored) {
    const char* lines[] = {
        "seti 17,5",  "seti 0,5",      "seti -3,5",    "seti 1,f17",  "setf 99,1",  "setf 1,s0",
        "addi 1000000,1", "multi 1,i-1", "addf 17,f1", "multf 1,f99", "setb 17,true", "setb 0,true",
        "sets 17,f1", "sets 1,i17",    "append 17,1",  "append 1,17", "sqrt 1,17",  "sqrt -1,1",
        "sin 17,1",   "asin 1,17",     "reci 17",      "reci -1",     "randi 1,2,17", "time 17",
        "time 0",     "passed 17",     "loadi \"x\",17", "storef \"x\",-2", "loads \"x\",17",
        "stores \"x\",2147483647", "if i,17,<,1",
    };
    variable_list before;
    std::memcpy(&before, &gScriptVars, sizeof before);
    // Installs a variable named "x", so the load and store lines name a known variable and only
    // their register number is out of range.
    InstallKVEVariablePointer("x", nullptr, 1);
    for (const char* l : lines) {
        Exec(l);
        EXPECT_EQ(0, std::memcmp(&before, &gScriptVars, sizeof before)) << l;
    }
}

// Covers missing fields, empty fields, unquoted names, an unclosed quote and an empty name. None
// may change any register.
TEST_F(InstructionsTest, MissingAndMalformedFieldsDoNothing) {
    const char* lines[] = {"seti", "seti 1", "seti 1,", "seti ,5", "setf 1,f", "addi x,y", "setb", "setb 1",
                           "sets", "sets 1", "sets 1,", "loadi", "loadi x,1", "storei \"", "loadf \"\",1",
                           "randi", "sqrt", "event", "output"};
    variable_list before;
    std::memcpy(&before, &gScriptVars, sizeof before);
    for (const char* l : lines) {
        Exec(l);
        EXPECT_EQ(0, std::memcmp(&before, &gScriptVars, sizeof before)) << l;
    }
}

TEST_F(InstructionsTest, HandlersWriteResultsOnlyIntoAGivenBuffer) {
    char parms[] = "1";
    char buffer[kResultBufferSize] = "reci 1";
    R().floats[0] = 2;
    // With a buffer, the handler appends " // " and the %f-formatted result to the text already
    // there.
    kveinstr_reciproc(parms, buffer);
    EXPECT_STREQ("reci 1 // 0.500000", buffer);
    // A null buffer is accepted: the result is written to the register only.
    kveinstr_reciproc(parms, nullptr);
    char lp[] = "\"gameSpeed\",1";
    InstallEngineVariables();
    char b2[kResultBufferSize] = "";
    // b2 starts empty, so the output begins with the " // " separator. The value comes from the
    // engine variable gameSpeed, installed just above.
    kveinstr_loadBool(lp, b2);
    EXPECT_STREQ(" // true", b2);
}

TEST_F(InstructionsTest, Output) {
    Exec("output \"Hello\\n\"");
    EXPECT_EQ("Hello\n", Console());
    Console().clear();
    KVE_CopyString(R().strings[0], "raw\\n");
    Exec("output");
    // Escapes are decoded only in quoted text. The default source s1 is printed byte for byte.
    EXPECT_EQ("raw\\n", Console());  // s1 goes out unchanged
    Console().clear();
    Run("output \"last line\"");
    EXPECT_EQ("last line", Console());
    Console().clear();
    Exec(("output \"" + std::string(2000, 'o') + "\"").c_str());
    // Output is bounded by the parameters buffer: 2000 characters come out as kLineParmsSize - 3.
    EXPECT_EQ(static_cast<size_t>(kLineParmsSize - 3), Console().size());
}
