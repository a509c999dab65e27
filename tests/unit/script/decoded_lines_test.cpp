// Compiled lines carry operands decoded once; these tests run the same
// lines, hostile and malformed ones above all, through the decoded path and
// through the text (each handler reading its parameter text, the text
// interpreter reading block words) and require the same registers, console
// and script state.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../level/level_fixture.h"
#include "render/KVE_Fonts.h"
#include "script/operand_fields.h"
#include "script_fixture.h"
#include "shell/KVE_Frame.h"
#include "world/KVE_Mesh.h"
#include "world/KVE_Particles.h"

namespace {

// Adds a seeding of the register bank and a byte copy of it, so two runs can be compared bit for
// bit.
class DecodedLinesTest : public ScriptTest {
protected:
    // A register bank with awkward values in every kind.
    static void Seed() {
        variable_list& v = R();
        // Zeroing the whole bank first makes string tails and any padding identical between runs,
        // which the byte comparison depends on.
        std::memset(&v, 0, sizeof v);
        // The floats include a negative fraction, a value just under 1, magnitudes past every int,
        // NaN, infinity, 2147483648 (one more than 2147483647) and negative zero, so each
        // conversion to int or bool meets its edge cases.
        const double floats[] = {-2.7, 0.5, 0.9999999, 1e40, -1e40, std::nan(""), INFINITY, 3.5, 2147483648.0, -0.0};
        for (int k = 0; k < 10; ++k) v.floats[k] = floats[k];
        // Both int extremes are seeded, so adding to or multiplying them reaches past the int
        // range.
        const int ints[] = {0, 1, -5, std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), 7, 65536, -1};
        for (int k = 0; k < 8; ++k) v.ints[k] = ints[k];
        // Only b1, b4, b7, b10, b13 and b16 (slots 0, 3, ..., 15) are set; the rest stay 0.
        for (int k = 0; k < 16; k += 3) v.bools[k] = 1;
        // The strings start with digits, hold a float, an exponent, a hex prefix, a leading space,
        // nothing, or a number too large for an int, so reading a string register as a number
        // meets each case.
        const char* texts[] = {"42abc", "-7.5", "1e40", "x", "", "99999999999", "0x10", " 12"};
        for (int k = 0; k < 8; ++k) std::strcpy(v.strings[k], texts[k]);
    }

    // Takes the raw bytes of gScriptVars; comparing these vectors treats NaN with equal bits as
    // equal and tells 0.0 from -0.0.
    static std::vector<unsigned char> Snapshot() {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&gScriptVars);
        return std::vector<unsigned char>(p, p + sizeof gScriptVars);
    }
};

// Describes the first register that differs between two snapshots.
std::string FirstDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    // Both snapshots are copied back into banks and walked register by register, kind by kind.
    // Each is reported by the 1-based name scripts use, such as f1 for floats[0]. An empty result
    // means no register field differed.
    variable_list x, y;
    std::memcpy(&x, a.data(), sizeof x);
    std::memcpy(&y, b.data(), sizeof y);
    for (int k = 0; k < kRegisterCount; ++k) {
        // Floats compare by bytes, as the snapshot does: == would call NaN unequal to itself and
        // -0.0 equal to 0.0.
        if (std::memcmp(&x.floats[k], &y.floats[k], sizeof(double)) != 0)
            return "f" + std::to_string(k + 1) + ": " + std::to_string(x.floats[k]) + " vs " + std::to_string(y.floats[k]);
        if (x.ints[k] != y.ints[k])
            return "i" + std::to_string(k + 1) + ": " + std::to_string(x.ints[k]) + " vs " + std::to_string(y.ints[k]);
        if (x.bools[k] != y.bools[k]) return "b" + std::to_string(k + 1);
        if (std::strcmp(x.strings[k], y.strings[k]) != 0) return "s" + std::to_string(k + 1);
    }
    return "";
}

// Seven register words each meet 64 parameter texts, 448 lines in all. They cover out-of-range and
// zero registers, missing or extra operands, register references of each kind, numbers in odd
// notations and trailing carriage returns.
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
            // Each line ends with a carriage return to form a one-line script.
            KVE_scripter* s = Compile(line + "\r");
            // ASSERT ends the whole test at the first line that does not compile, since nothing
            // below can run without compiled code.
            ASSERT_NE(nullptr, s->allCompiled) << line;
            ExecuteCompiledKVEScript(s);
            const std::vector<unsigned char> decoded = Snapshot();
            // Text: the handler reading the same compiled parameter text.
            Seed();
            char text[kCompiledParmsSize];
            // The handler gets a writable copy of the text the compiler kept, so both paths begin
            // from the same characters rather than the raw line.
            std::memcpy(text, s->allCompiled->parms, sizeof text);
            // 1 means the word was found and run.
            ASSERT_EQ(1, ExecuteKVECommand(word, text, nullptr));
            const std::vector<unsigned char> parsed = Snapshot();
            // The full banks must match byte for byte; FirstDifference names the first differing
            // register for the failure message.
            EXPECT_TRUE(decoded == parsed) << line << ": " << FirstDifference(decoded, parsed);
        }
    }
}

// Applies the same comparison to the string words sets, append and output, and adds the console
// text to what must match.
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
        // Register s2 is filled with 4000 'y' characters so appends into it work near the
        // register's end; Seed has already run, so this overwrites its text.
        std::memset(R().strings[1], 'y', 4000);  // near the register's end
        // Cleared so each path's console text holds only this line's output.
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
        // Both paths must print the same text, escapes decoded alike.
        EXPECT_EQ(kvetest::Console(), decodedConsole) << line;
    }
}

// Runs a text as a compiled script and through the text interpreter for
// a few passes (the clock moving on between them); both must leave the same
// registers, console text and pass state after every pass.
void ExpectSameAsText(DecodedLinesTest* t, const std::string& text, const char* what) {
    // One entry per pass for each path: the register bank's bytes, the console text, and the
    // script's looping and waitForExecution fields.
    struct Run {
        std::vector<std::vector<unsigned char>> banks;
        std::vector<std::string> consoles;
        std::vector<int> looping;
        std::vector<int> waiting;
    };
    Run runs[2];
    // Path 0 runs the compiled lines; path 1 strips the compiled code, so the same script falls
    // back to the text interpreter.
    for (int path = 0; path < 2; ++path) {
        // Both paths start at the same clock and advance it by 600 after each pass, so lines that
        // depend on time see identical clocks in both.
        gCurrentTime = 1000;
        KVE_scripter* s = NewKVEScript(text.c_str());
        if (path == 1) RemoveCompiledCodeFromScript(s);  // the text interpreter's path
        // Registers start zeroed with i1 = 0, i2 = 1, i5 = 3 and f1 = 0.5, so a condition such as
        // "i,1,<,2" compares 0 with 1 and is true.
        std::memset(&gScriptVars, 0, sizeof gScriptVars);
        gScriptVars.ints[0] = 0;
        gScriptVars.ints[1] = 1;
        gScriptVars.ints[4] = 3;
        gScriptVars.floats[0] = 0.5;
        // Four passes compare the state after each, including what the script carries from one
        // pass into the next.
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
        // Each path builds and disposes its own script, so the second path does not inherit the
        // first one's pass state.
        DisposeScript(s);
    }
    // Failures name the pass, so a mismatch that appears only after resuming is told apart from
    // one in the first pass.
    for (size_t pass = 0; pass < runs[0].banks.size(); ++pass) {
        EXPECT_TRUE(runs[0].banks[pass] == runs[1].banks[pass])
            << what << ", pass " << pass << ": " << FirstDifference(runs[0].banks[pass], runs[1].banks[pass]);
        EXPECT_EQ(runs[1].consoles[pass], runs[0].consoles[pass]) << what << ", pass " << pass;
        EXPECT_EQ(runs[1].looping[pass], runs[0].looping[pass]) << what << ", pass " << pass;
        EXPECT_EQ(runs[1].waiting[pass], runs[0].waiting[pass]) << what << ", pass " << pass;
    }
}

// Each condition, well formed or not, sits in an if-else that adds 1 to i10 or i11, so the branch
// taken shows in the registers. The prelude sets i4 = 9, copies f4 (0) into f3, and sets s3 and s4
// both to "a". So "s,3,!=,4" is false, and "f,1,<,2" compares 0.5 with 0 and is false.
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

// Ends every line, the last included, with a carriage return.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r";
    return text;
}

// Block structures, well formed or not: the compiled passes (with their
// jumps, or the line-by-line walk) behave as the text interpreter does.
TEST_F(DecodedLinesTest, BlockStructuresMatchTheTextInterpreter) {
    // Mixes nested repeats and ifs; repeats of zero, negative or missing counts; stray and doubled
    // block words; exits from inside ifs; loops closed by the wrong word; and idles inside
    // branches.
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
    // The script's own text serves as the label in failure messages.
    for (const std::vector<std::string>& lines : kScripts) {
        std::string text = Joined(lines);
        ExpectSameAsText(this, text, text.c_str());
    }
    // Deeper than the 32 levels a pass keeps: the extra levels are counted.
    std::vector<std::string> deep;
    // Thirty-four ifs, of which the 21st is false (i2 = 1 is not below i1 = 0). Everything under
    // it lies in the skipped region: the two levels past 32, the else and both adds. The two paths
    // must agree on where skipping ends and whether addi 6,1 runs.
    for (int k = 0; k < 34; ++k) deep.push_back(k == 20 ? "if i,2,<,1" : "if i,1,<,2");
    deep.push_back("addi 3,1");
    deep.push_back("else");
    deep.push_back("addi 4,1");
    for (int k = 0; k < 34; ++k) deep.push_back("endif");
    deep.push_back("addi 6,1");
    ExpectSameAsText(this, Joined(deep), "34 nested ifs");
}

// ---------------------------------------------------------------------------
// The world instructions: lines of every family whose handler reads fixed
// operands, run on an object with a model (two materials, two bones), on
// the player and on a light. The compiled line must leave what the handler
// leaves when it reads the same text itself (registers, console, the
// object, the player, lights, camera, colours, particles), and it must not
// read the text again: with the digits of its compiled text changed
// afterwards, it still does what the line it was compiled from says.
// ---------------------------------------------------------------------------

class DecodedWorldTest : public leveltest::LevelTest {
protected:
    // Where a line's target starts: the robot object selected, no object selected (the player), a
    // light selected, or bone 1 of the robot selected.
    enum Start { kObject, kPlayer, kLight, kBone };

    // Everything the lines below can change, as text (floats exactly).
    static std::string World() {
        std::string out;
        char b[160];
        // %a prints a float in exact hexadecimal, so no rounding hides a difference.
        auto add = [&](const char* name, double v) {
            std::snprintf(b, sizeof b, "%s=%a ", name, v);
            out += b;
        };
        const variable_list& v = gScriptVars;
        for (int k = 0; k < kRegisterCount; ++k) {
            // Only the first 40 characters of each string register are compared.
            std::snprintf(b, sizeof b, "f%d=%a i%d=%d b%d=%d s%d=%.40s\n", k + 1, v.floats[k], k + 1, v.ints[k], k + 1,
                          v.bools[k], k + 1, v.strings[k]);
            out += b;
        }
        out += "console=" + kvetest::Console() + "\n";
        // The selection is written by name: the selected object or "(player)", the selected bone's
        // signature, and gHitPerson.
        out += std::string("selected=") + (selHuman ? selHuman->name : "(player)") + " bone=" +
               (selBone ? selBone->signature : "-") + " hit=" + (gHitPerson ? gHitPerson->name : "-") + "\n";
        add("selType", selectionType);
        add("light", selectedLight);
        for (int l = 0; l < kNumLights; ++l)
            for (int k = 0; k < 4; ++k) add("lightPos", LightPositions[l][k]);
        for (int l = 0; l < kNumLights; ++l)
            for (int k = 0; k < 3; ++k) add("spot", LightSpotDirections[l][k]);
        add("px", playerPos.x), add("py", playerPos.y), add("pz", playerPos.z);
        add("view", viewangle), add("updown", updownangle), add("zangle", zangle);
        add("dimX", gPlayerDimensions.x), add("dimY", gPlayerDimensions.y), add("dimZ", gPlayerDimensions.z);
        add("team", gTeam), add("playerColl", gPlayerCollisions), add("wire", gWireMesh);
        add("tint1", baseCol1), add("tint2", baseCol2), add("tint3", baseCol3);
        add("back1", backCol.x), add("back2", backCol.y), add("back3", backCol.z);
        for (int k = 0; k < 3; ++k) add("fog", fogColor[k]);
        add("fov", gFOV);
        for (int k = 0; k < 4; ++k) add("iso", gIsoSizes[k]);
        for (int k = 0; k < 4; ++k) add("textcol", gTextColor[k]);
        add("partAnim", gParticlesAnimated), add("partPlane", gParticlesOnPlane);
        add("partRotX", gParticlesRotation.x), add("partRotY", gParticlesRotation.y),
            add("partRotZ", gParticlesRotation.z);
        add("faceX", gFacePos.x), add("faceY", gFacePos.y), add("faceZ", gFacePos.z), add("faceOut", gFaceOut);
        out += "\n";
        // Every particle system after the list head is written with its settings, so creating,
        // clearing or changing systems shows up.
        for (particle_system* p = baseParticleSystem.next; p; p = p->next) {
            add("sysMax", p->maxParticles), add("sysLife", p->lifeSpan), add("sysFade", p->fadeOutTime);
            add("sysRate", p->emissionRate), add("sysSize", p->size), add("sysTol", p->posToleration);
            add("sysEffect", p->effectType), add("sysP1", p->effectParam), add("sysP2", p->effectParam2);
            add("sysWeight", p->defaultWeight), add("sysLux", p->lux), add("sysTex", p->theTexture);
            add("sysAnim", p->whichAnim);
            out += "\n";
        }
        // Every object after baseHuman is written with its model's scalars, radii, box, each
        // material and each bone; a null baseHuman writes none.
        for (human_being* h = baseHuman ? baseHuman->next : nullptr; h; h = h->next) {
            out += std::string("object ") + h->name + " ";
            add("x", h->xpos), add("y", h->ypos), add("z", h->zpos);
            add("xang", h->xang), add("yang", h->yang), add("zang", h->zang);
            add("speed", h->speed), add("team", h->team), add("type", h->objectType), add("hud", h->HUD);
            add("lux", h->lux), add("size", h->extra->tempf[0]), add("id", h->ID);
            add("weight", h->weight), add("animating", h->animating);
            if (kvnmdl* m = h->mdl) {
                add("scaleX", m->scalars.x), add("scaleY", m->scalars.y), add("scaleZ", m->scalars.z);
                add("rX", m->eRadius.x), add("rY", m->eRadius.y), add("rZ", m->eRadius.z);
                add("boxX", m->newBoxMin.x), add("boxY", m->newBoxMin.y), add("boxZ", m->newBoxMin.z);
                for (unsigned k = 0; k < m->numMaterials; ++k) {
                    const kvnmtrl& t = m->materials[k];
                    add("red", t.red), add("green", t.green), add("blue", t.blue), add("alpha", t.alpha);
                    add("transp", t.transparencyMode), add("shine", t.matShininess), add("wire", t.wireSize);
                    add("shade", t.shadeModel), add("map", t.mapType), add("tex", t.materialTexture);
                    for (int c = 0; c < 4; ++c) {
                        add("amb", t.matAmbient[c]), add("dif", t.matDiffuse[c]);
                        add("specular", t.matSpecular[c]), add("emi", t.matEmission[c]);
                    }
                }
                // The bone loop includes index numBones, so numBones + 1 entries are written.
                for (unsigned k = 0; m->bones && k <= m->numBones; ++k) {
                    const kvnbone& bone = m->bones[k];
                    add("bx", bone.xang), add("by", bone.yang), add("bz", bone.zang);
                    add("mx", bone.xmod), add("my", bone.ymod), add("mz", bone.zmod);
                }
            }
            out += "\n";
        }
        return out;
    }

    // A fresh world: one object "robot" of the two-material model, the
    // engine globals at fixed values, awkward registers, a fixed random
    // sequence; then the chosen target selected.
    void Fresh(Start start) {
        // Particle systems and objects left by the previous run are removed first, so each run
        // sees only the one robot.
        DisposeAllParticleSystems();
        DisposeAllHumans();
        human_being* h = Make("two.wtf", "robot");
        ASSERT_NE(nullptr, h);
        // Position, heading, team and tempf[0] (written out as size) get values that the tested
        // lines can visibly change.
        h->xpos = 1.5f, h->ypos = -2.0f, h->zpos = 3.25f, h->yang = 30.0f, h->team = 2, h->extra->tempf[0] = 100.0f;
        for (unsigned k = 0; k < h->mdl->numMaterials; ++k) {
            kvnmtrl& t = h->mdl->materials[k];
            t.red = 0.3f, t.green = 0.4f, t.blue = 0.5f, t.alpha = 0.6f;
        }
        // kPlayer and kLight leave no object selected. Only kLight sets selectionType to 1, and
        // only kBone selects a bone, bone 1 of the robot's model.
        selHuman = start == kPlayer || start == kLight ? nullptr : h;
        selBone = start == kBone ? &h->mdl->bones[1] : nullptr;
        selectionType = start == kLight ? 1 : 0;
        selectedLight = 2;
        // Light l, slot k holds l*4+k, so a write to the wrong light or slot changes a distinct
        // value.
        for (int l = 0; l < kNumLights; ++l)
            for (int k = 0; k < 4; ++k) LightPositions[l][k] = float(l * 4 + k);
        for (int l = 0; l < kNumLights; ++l)
            for (int k = 0; k < 3; ++k) LightSpotDirections[l][k] = float(k - 1);
        // The robot is also gHitPerson, so lines that read it have a target.
        gHitPerson = h;
        playerPos = {4, 5, 6};
        viewangle = 10, updownangle = 20, zangle = 0;
        gPlayerDimensions = {1, 2, 1};
        gTeam = 1, gPlayerCollisions = 1, gWireMesh = 0;
        baseCol1 = baseCol2 = baseCol3 = 1.0f;
        backCol = {0.1f, 0.2f, 0.3f};
        fogColor[0] = fogColor[1] = fogColor[2] = 0.5f;
        gFOV = 45.0f;
        for (int k = 0; k < 4; ++k) gIsoSizes[k] = 1.0f, gTextColor[k] = 1.0f;
        gParticlesAnimated = 0, gParticlesOnPlane = 0, gParticlesRotation = {0, 0, 0};
        gFacePos = {0, 0, 0}, gFaceOut = 1;
        // Fixed clock values, 456 apart, give time and passed lines the same inputs in every run.
        gCurrentTime = 123456;
        gOldTime = 123000;
        // Re-seeding makes the random lines draw the same sequence in each run.
        RANROT_init(77);
        variable_list& v = gScriptVars;
        std::memset(&v, 0, sizeof v);
        const double floats[] = {2.5, -1.25, 0.5, 1e40, std::nan(""), 3.0, 0.75, -0.0};
        for (int k = 0; k < 8; ++k) v.floats[k] = floats[k];
        const int ints[] = {2, 1, 9, -4, std::numeric_limits<int>::max()};
        for (int k = 0; k < 5; ++k) v.ints[k] = ints[k];
        // Every bool register is set to 1.
        for (int k = 0; k < kRegisterCount; ++k) v.bools[k] = 1;
        // s1 holds the robot's name and s2 a text that starts with digits.
        std::strcpy(v.strings[0], "robot");
        std::strcpy(v.strings[1], "12abc");
        // A script file open for reading from its start.
        WriteFile("data1.txt", "alpha,beta\ngamma\n");
        WriteFile("data2.txt", "delta,epsilon\n");
        // Opening data1.txt through a script line gives read lines a file read from its start in
        // every run. The console is then cleared, so the open's output is not compared.
        Exec("open \"data1.txt\"");
        kvetest::Console().clear();
    }

    // The compiled line run as a script; `change` alters its compiled text
    // before it runs.
    std::string RunCompiled(const std::string& line, Start start, bool change) {
        Fresh(start);
        KVE_scripter* s = NewKVEScript((line + "\r").c_str());
        EXPECT_NE(nullptr, s->allCompiled) << line;
        // Without compiled code there is nothing to alter or run, so the failed expectation above
        // is all this call reports.
        if (!s->allCompiled) return "";
        // With change set, every digit of the compiled text is bumped, 9 wrapping to 1: "0.5"
        // becomes "1.6". A line that still read its text would then move by 1.6 instead of 0.5.
        if (change)
            for (char* p = s->allCompiled->parms; *p; ++p)
                if (*p >= '0' && *p <= '9') *p = *p == '9' ? '1' : char(*p + 1);
        ExecuteCompiledKVEScript(s);
        DisposeScript(s);
        return World();
    }
    // The handler reading the same compiled text itself.
    std::string RunText(const std::string& line, Start start) {
        Fresh(start);
        // The line is compiled only to copy the parameter text the compiler kept.
        KVE_scripter* s = NewKVEScript((line + "\r").c_str());
        char text[kCompiledParmsSize];
        std::memcpy(text, s->allCompiled->parms, sizeof text);
        // The word is everything before the first space, or the whole line when there is none, as
        // with "read".
        const std::string word = line.substr(0, line.find(' '));
        DisposeScript(s);
        // Fresh runs again so the handler starts from the same world the compiled run starts from,
        // after the compile and dispose above.
        Fresh(start);
        EXPECT_EQ(1, ExecuteKVECommand(word.c_str(), text, nullptr)) << line;
        return World();
    }
};

// Every line of every family runs from each of the four starts, three ways: compiled, as text
// through its handler, and compiled with its digits changed. All three worlds must be equal.
TEST_F(DecodedWorldTest, WorldLinesMatchTheirHandlersAndReadTheirTextOnce) {
    struct Family {
        const char* name;
        std::vector<const char*> lines;
    };
    const Family kFamilies[] = {
        {"movement",
         {"move 0.5", "move", "move x", "move 1e40", "move nan", "ghost 2", "fly -1.5", "fly 3,4", "spin 10,20,30",
          "spin 10", "spin ,5", "spin 1e40,0,0", "spin 1,2,3,4", "axis 4", "axis 15", "axis 0", "axis -3",
          "axis x", "setSpeed 2.5", "setSpeed abc", "size 50", "size 0", "size -20", "size nan", "size 150,3",
          "size3D 50,200,0", "size3D 1,2", "size3D -5,x,5", "egg 2,1,0.5", "egg 1e39", "egg ,,,", "egg 3,2,1,9"}},
        {"position and objects",
         {"put 1,2,3", "put 1,2", "put 1,2,3,4,5", "put x,1", "put 1e40,0,0", "put ,7", "mark 3", "mark 14",
          "mark 15", "mark -1", "mark 2.5", "getID 3", "getID 17", "getID 0", "numobjects 2", "numobjects -4",
          "getName 4", "getName 17", "getModel 2", "getTeam 3", "getTeam 99", "setTeam 7", "setTeam x",
          "type 2", "type 5", "getByID 3", "get \"robot\"", "get robot", "get \"nobody\"", "get me", "get coll",
          "setName \"bob\"", "setName bob2", "bone \"arm\"", "bone none", "bone \"nobone\"", "bone arm",
          "coll none", "coll nonex"}},
        {"math, clock and random numbers",
         {"time 3", "time 17", "time 0", "time -2", "time 2.5", "passed 2", "passed 0", "passed 17",
          "randi 1,6,3", "randi 6,1", "randi 1", "randi -5,5,17", "randi 0,2147483647,2", "randi 3,3,0",
          "randi 1,6,4,9", "reci 2", "reci 0", "reci 17", "sqrt 1,2", "sqrt 1", "sqrt 3,17", "sin 2,1",
          "asin 3,3", "cos 17,1", "acos 2", "tan 0,0", "atan 4,1", "dist 5", "dist 16", "dir 2", "dir 0",
          "dirToAngles 1,4", "dirToAngles 16,16", "bounce 3", "collnormal 5", "collnormal 15", "teampoke 3,5,2",
          "teampoke 3,5", "teampoke 1,2,x7", "poke 4,6,e", "poke 17,-2"}},
        {"input and events",
         {"key \"a,2", "key 65,3,n", "key %13,1,o", "key \"a", "key 300", "key abcd,1", "key \"a,17",
          "key 65,0", "key %200,2", "click 2,n", "click 17", "click x", "click 3,o,7", "event 0", "event 4",
          "event x"}},
        {"lights",
         {"light 3", "light none", "light 0", "light 9", "light x", "light -1", "light 3,4", "spotlight 1,2,3,45,2",
          "spotlight 1", "spotlight x", "attenuation 1,0.5", "attenuation x", "attenuation 4", "lighton true",
          "lighton", "lighton 1"}},
        {"materials and display flags",
         {"col 1,0.5,0.25,0.125", "col 2,1", "col 0,1,1,1", "col 3,1,1,1", "col x", "col -2,0.5",
          "alpha 2,0.5", "alpha 9,0.2", "alpha 1", "alpha x,1", "shininess 1,12", "shininess 2",
          "shininess 5,1", "smooth 1,true", "smooth 2,yes", "smooth 1,true,2", "wire 2,2.5", "wire 1",
          "wire true", "emission 1,0.1,0.2,0.3,0.4", "emission 2,1", "emission 7,1,1,1,1",
          "ambient 1,0.5,0.5,0.5,1", "diffuse 2,0.1", "specular 1", "ambient 0.5,0.25", "tex 1,\"a.png\"",
          "tex 2", "tex 2,a.png", "hud true", "hud 1", "lux false", "lux true\r", "anim 1,2,1", "anim 2,17",
          "pushAnim 2", "pushAnim 9", "straight true", "straight 0", "poseanim \"walk\",0.5,true",
          "poseanim \"walk\"", "setPose \"x1\""}},
        {"camera and colours",
         {"rgb 0.1,0.2,0.3", "rgb 1", "rgb x,2", "backcol 1,0,0.5", "backcol ,1", "fogcol 0.25", "fogcol 1,2,3,4",
          "fov 3", "fov 0", "fov 17", "fov x", "ortho 1,2,3,4", "ortho 5", "ortho x"}},
        {"text, sound and particles",
         {"textcol 1,0.5,0.25,1", "textcol 1", "textcol x,0", "font \"x1\"", "font x", "text 1,2,0,0,10,10",
          "sndplay 1,2,3,4", "sndloop 2", "sndstop 3", "channel 2", "chanpos 1,2,3", "partinfo true,false,1,2,3",
          "partinfo tr,true,x", "partinfo \"a,b\",true,1", "partinfo truely,true,1e40,nan,-0",
          "particles 10,2,1,0,0.5,1,0.2,1,1,0.5,0.5,\"tex\",true", "particles 5,1,0,0.1,1,1,1,1,3,1,1,2,false",
          "particles -1,1,0,0", "particles 3,x,2", "particles clear", "particles 99999999999,1e40,-1,0",
          "face 1,2,3,in", "face 1,2", "face 1,2,3,out,4", "face in"}},
        {"files",
         {"readtext \"data1.txt\",3", "readtext \"data2.txt\"", "readtext \"data1.txt\",17",
          "readtext data1.txt,2", "readtext \"\",2", "read \",\",3", "read \",\",0", "read \"\\n\",2", "read",
          "read 4", "write 2", "write 17"}},
    };
    const Start kStarts[] = {kObject, kPlayer, kLight, kBone};
    const char* const kStartNames[] = {"object", "player", "light", "bone"};
    for (const Family& f : kFamilies) {
        for (const char* line : f.lines) {
            for (int k = 0; k < 4; ++k) {
                SCOPED_TRACE(std::string(f.name) + ": " + line + " on the " + kStartNames[k]);
                const std::string decoded = RunCompiled(line, kStarts[k], false);
                EXPECT_EQ(RunText(line, kStarts[k]), decoded);
                // Equal worlds here show the compiled line used operands decoded at compile time,
                // not its altered text.
                EXPECT_EQ(RunCompiled(line, kStarts[k], true), decoded);
            }
        }
    }
}

// "get me" runs without its handler reading its text; every get line must
// still choose what the handler on the text chooses, for an object's script
// and for a script without an object.
TEST_F(DecodedWorldTest, GetLinesChooseWhatTheirHandlerChooses) {
    // namesRunningObject says whether the compiler turns the line into kOpGetMe. That holds for
    // "me" with or without quotes, with an unclosed quote, or with text after the closing quote,
    // but not for a different case, an extra letter or no operand.
    struct Case {
        const char* line;
        bool namesRunningObject;
    } cases[] = {
        {"get me", true},      {"get \"me\"", true}, {"get \"me", true},  {"get mex", false},
        {"get \"me\"x", true}, {"get Me", false},    {"get coll", false}, {"get robot", false},
        {"get", false},
    };
    // What a get leaves chosen, as text.
    auto chosen = [] {
        // Gives the chosen object's name, whether a bone is selected, the selection type and
        // gInterfaceUpdate.
        return std::string(selHuman ? selHuman->name : "-") + (selBone ? " bone" : "") + " type" +
               std::to_string(selectionType) + " update" + std::to_string(gInterfaceUpdate);
    };
    for (const Case& c : cases) {
        for (bool ownScript : {true, false}) {
            SCOPED_TRACE(std::string(c.line) + (ownScript ? " in an object's script" : " in a game script"));
            // The robot and its bone start selected, so the result shows whether a get replaced or
            // kept that selection.
            Fresh(kBone);
            // In an object's script a second object, runner, is made as the caller; a game script
            // has none.
            human_being* caller = ownScript ? Make("two.wtf", "runner") : nullptr;
            KVE_scripter* s = NewKVEScript((std::string(c.line) + "\r").c_str());
            ASSERT_NE(nullptr, s->allCompiled);
            EXPECT_EQ(c.namesRunningObject, s->allCompiled->ops.op == kOpGetMe);
            char text[kCompiledParmsSize];
            std::memcpy(text, s->allCompiled->parms, sizeof text);
            // The compiled path learns the running object from the script's caller field; the text
            // path below learns it from gHumanScriptTarget.
            s->caller = caller;
            // Zeroed so the comparison sees only what this get sets.
            gInterfaceUpdate = 0;
            ExecuteCompiledKVEScript(s);
            DisposeScript(s);
            const std::string decoded = chosen();

            Fresh(kBone);
            // Fresh removed every object, so runner is made again for the text path.
            caller = ownScript ? Make("two.wtf", "runner") : nullptr;
            gHumanScriptTarget = caller;
            gInterfaceUpdate = 0;
            EXPECT_EQ(1, ExecuteKVECommand("get", text, nullptr));
            EXPECT_EQ(chosen(), decoded);
        }
    }
}

// A line whose handler frees its own script (a level change tears down
// every game script) and compiles the new level's load script: neither the
// compile nor the lines run later may take the freed line's reads.
TEST_F(DecodedWorldTest, ALevelChangeFromALineLeavesNoReadsOfTheFreedLine) {
    // The new level's load script appends, writes the time into f3 and sets a colour, so the
    // values its lines read can be checked after the level change.
    WriteFile("lvl/load script.txt", "append 1,2\rtime 3\rcol 1,0.5,0.5,0.5\r");
    KVE_scripter* s = NewKVEScript("level \"lvl\"\rtime 2\r");
    // Linking s at the head of the game script list puts it among the scripts the level change
    // tears down.
    s->next = baseScript.next;
    baseScript.next = s;
    // 2500 on the clock makes "time 3" store 2.5 in f3.
    gCurrentTime = 2500;
    ExecuteCompiledKVEScript(s);  // frees s
    ASSERT_TRUE(levelChanged);
    levelChanged = 0;
    // Zeroing f3 leaves the load script's time 3 as the only way it becomes 2.5.
    gScriptVars.floats[2] = 0;
    // Runs the game scripts, the load script compiled during the level change among them.
    HandleGameScripts();
    EXPECT_EQ(2.5, gScriptVars.floats[2]);
    // No pointer to a running line's decoded fields may remain once the scripts have finished.
    EXPECT_EQ(nullptr, gRunningLineFields);
}

}  // namespace
