// Named variables, engine variables, escape sequences and the instructions
// that move values between variables and registers.
#include <cstring>
#include <string>

#include "script_fixture.h"

using VariablesTest = ScriptTest;

// Engine variables form one list in a fixed order; each entry points at an engine global rather
// than storage of its own (malloced 0), so writes through the name reach globals such as
// gGameSpeedFactor and doFog.
TEST_F(VariablesTest, EngineVariablesInOrderWithStartValues) {
    InstallEngineVariables();
    const char* names[] = {"doMouseView", "doFog", "gFogStart", "gFogEnd", "gameSpeed",
                           "fps",         "poly",  "gInnerColl", "gCollSlide"};
    vaPtr* v = gGameVariables.next;
    for (const char* n : names) {
        ASSERT_NE(nullptr, v);
        EXPECT_STREQ(n, v->signature);
        EXPECT_EQ(0, v->malloced);
        v = v->next;
    }
    // The list ends after exactly these nine names, so adding an engine variable means adding it
    // here in its place.
    EXPECT_EQ(nullptr, v);
    EXPECT_FLOAT_EQ(1.0f, GetFloat("gameSpeed"));
    EXPECT_FLOAT_EQ(200.0f, GetFloat("gFogEnd"));
    EXPECT_EQ(1, GetInt("gCollSlide"));
    SetFloat("gameSpeed", 2.5f);
    EXPECT_FLOAT_EQ(2.5f, gGameSpeedFactor);
    SetInt("doFog", 1);
    EXPECT_EQ(1, doFog);
    // Installing again empties the list first.
    InstallEngineVariables();
    // A count of 9 rather than 18 shows the second install replaced the list instead of appending
    // to it.
    int count = 0;
    for (vaPtr* e = gGameVariables.next; e; e = e->next) ++count;
    EXPECT_EQ(9, count);
}

TEST_F(VariablesTest, EngineNumberReadAsTextStaysInsideItsStorage) {
    InstallEngineVariables();
    fps = 60.3f;  // no zero byte in its four bytes
    // The read must be bounded by the four bytes of the float, not by a terminator that the
    // float's bytes lack.
    EXPECT_LE(std::strlen(GetString_KVE("fps")), sizeof(float));
    // A long text written into a float's storage must be cut to its size; the two checks below
    // catch a spill into neighbouring globals.
    SetString_KVE("fps", "a long text that would run over");
    EXPECT_EQ(1, gDoCollisionSliding);  // neighbours untouched
    EXPECT_FLOAT_EQ(200.0f, gFogEnd);
}

// The game and the object both define "speed"; a lookup takes the selected object's entry first
// and falls back to the game's.
TEST_F(VariablesTest, ObjectVariablesShadowGameVariables) {
    human_being* h = NewObject("hero");
    InstallKVEVariablePointer("speed", nullptr, 1);
    InstallHumanVariablePointer(h, "speed", nullptr, 1);
    InstallHumanVariablePointer(h, "speed", nullptr, 1);  // already there: nothing
    ASSERT_NE(nullptr, h->myVars);
    EXPECT_EQ(nullptr, h->myVars->next);
    SetInt("speed", 1);  // no selection: the game's
    selHuman = h;
    SetInt("speed", 2);
    EXPECT_EQ(2, GetInt("speed"));
    selHuman = nullptr;
    EXPECT_EQ(1, GetInt("speed"));
}

TEST_F(VariablesTest, MissingNamesReadZeroAndIgnoreWrites) {
    EXPECT_EQ(0, GetInt("none"));
    EXPECT_EQ(0.0f, GetFloat("none"));
    EXPECT_EQ(0, GetBoolean("none"));
    EXPECT_STREQ("", GetString_KVE("none"));
    SetInt("none", 3);
    SetString_KVE("none", "x");
    // Writes to a missing name create no entry, so the game list stays empty.
    EXPECT_EQ(nullptr, gGameVariables.next);
}

// Ints and floats share one storage, so a value written as an int reads back as a float from the
// same bits.
TEST_F(VariablesTest, UntypedStorage) {
    InstallKVEVariablePointer("v", nullptr, 1);
    SetInt("v", 1065353216);  // the bits of 1.0f
    EXPECT_FLOAT_EQ(1.0f, GetFloat("v"));
    // A second definition is appended and stays hidden behind the first.
    InstallKVEVariablePointer("v", nullptr, 1);
    // Lookup stops at the first matching name, so the appended definition is never read.
    EXPECT_EQ(1065353216, GetInt("v"));
}

// The second operand chooses the scope: p declares on the selected object, g or any other letter
// game-wide, and p with no selection also falls back to game-wide.
TEST_F(VariablesTest, DefDeclaresGlobalOrObjectVariables) {
    human_being* h = NewObject("hero");
    Exec("def \"g\",g");
    selHuman = h;
    Exec("def \"p\",p");
    Exec("def q,p");  // unquoted: split at the comma
    Exec("def \"g2\",x");
    selHuman = nullptr;
    Exec("def r,p");  // no object: game-wide
    EXPECT_NE(nullptr, GetHumanVarEntry(h, "p"));
    EXPECT_NE(nullptr, GetHumanVarEntry(h, "q"));
    EXPECT_EQ(nullptr, GetHumanVarEntry(h, "g2"));
    for (const char* n : {"g", "g2", "r"}) {
        vaPtr* v = GetVarEntry(n);
        ASSERT_NE(nullptr, v) << n;
        EXPECT_EQ(1, v->malloced);
    }
    Exec("def \"\",g");  // an empty name declares nothing
    Exec("def");
    int count = 0;
    for (vaPtr* e = gGameVariables.next; e; e = e->next) ++count;
    // Only g, g2 and r are game-wide; the empty name and the bare def add nothing.
    EXPECT_EQ(3, count);
}

TEST_F(VariablesTest, LoadAndStoreInstructions) {
    Exec("def \"n\",g");
    // Register numbers count from 1, so register 2 is ints[1]; all four types go through the one
    // variable n.
    R().ints[1] = 42;
    Exec("storei \"n\",2");
    Exec("loadi \"n\",3");
    EXPECT_EQ(42, R().ints[2]);
    R().floats[0] = 1.5;
    Exec("storef \"n\"");  // register 1 by default
    Exec("loadf \"n\",0");  // 0 means register 1
    // The register is cleared so that loading into register 4 proves the value came from n.
    R().floats[0] = 0;
    Exec("loadf \"n\",4");
    EXPECT_DOUBLE_EQ(1.5, R().floats[3]);
    R().bools[4] = 1;
    Exec("storeb \"n\",5");
    Exec("loadb \"n\",6");
    EXPECT_EQ(1, R().bools[5]);
    KVE_CopyString(R().strings[0], "hello");
    Exec("stores \"n\",1");
    Exec("loads \"n\",2");
    EXPECT_STREQ("hello", R().strings[1]);
}

TEST_F(VariablesTest, StoresCutsToTheVariableAndKeepsTheRegister) {
    Exec("def \"t\",g");
    std::string forty(40, 'z');
    KVE_CopyString(R().strings[0], forty.c_str());
    Exec("stores \"t\",1");
    // String variables hold 32 characters; the register keeps all 40.
    EXPECT_EQ(std::string(32, 'z'), GetString_KVE("t"));
    EXPECT_EQ(forty, R().strings[0]);
}

TEST_F(VariablesTest, LongNamesAreCutConsistently) {
    std::string name(80, 'n');
    // The 80-character name is cut the same way at def, store and load, so all three meet on one
    // entry.
    Exec(("def \"" + name + "\",g").c_str());
    R().ints[0] = 7;
    Exec(("storei \"" + name + "\",1").c_str());
    Exec(("loadi \"" + name + "\",2").c_str());
    EXPECT_EQ(7, R().ints[1]);
    EXPECT_EQ(static_cast<size_t>(kVarNameSize - 1), std::strlen(gGameVariables.next->signature));
}

// Hex escapes read every hex digit that follows, so "\x141" gives one character, while octal stops
// after three digits, leaving "2" in "\1012"; an unknown or empty escape keeps its backslash.
TEST_F(VariablesTest, EscapeSequences) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a\\nb", "a\nb"},   {"\\\\", "\\"},        {"\\101", "A"},     {"\\x41g", "Ag"}, {"\\x141", "A"},
        {"\\\"q\\\"", "\"q\""}, {"\\t\\r\\v\\a", "\t\r\v\a"}, {"x\\qy", "x\\y"}, {"end\\", "end\\"},
        {"\\1012", "A2"},    {"\\x", "\\"},         {"plain", "plain"},
    };
    for (const auto& c : cases) {
        char buf[64];
        // The function takes a writable buffer, so each literal is copied first.
        KVE_CopyString(buf, c.in);
        EXPECT_STREQ(c.out, InterpretEscapeSequences(buf)) << c.in;
    }
}
