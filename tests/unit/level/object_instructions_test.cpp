// Choosing the target of instructions (object, player, bone, light), reading
// and writing its position, and naming and identifying objects.
#include <string>
#include <vector>

#include "level_fixture.h"
#include "shell/KVE_Frame.h"

namespace leveltest {
namespace {

// Every test starts with two objects: "alpha" from the one-material model, and "beta" from the
// model with the bones "arm" and "hand".
class ObjectInstructionTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        a_ = Make("one.wtf", "alpha");
        b_ = Make("two.wtf", "beta");
        ASSERT_TRUE(a_ && b_);
    }
    human_being* a_ = nullptr;
    human_being* b_ = nullptr;
};

// "get me" selects gHumanScriptTarget and "get coll" selects gHitPerson. An unknown name selects
// the player (null). Each "get" also clears selectionType and selBone. A bare "get" searches s1 as
// a name, so "me" in s1 finds no object, while "beta" finds b.
TEST_F(ObjectInstructionTest, GetResolvesNamesAndFallsBackToThePlayer) {
    gHumanScriptTarget = b_;
    gHitPerson = a_;
    KVE_CopyString(R().strings[0], "me");
    struct Case {
        const char* line;
        human_being* expected;
    } cases[] = {
        {"get \"alpha\"", a_},     {"get beta", b_},       {"get \"me\"", b_},
        {"get coll", a_},          {"get \"nobody\"", nullptr},
        {"get", nullptr},  // s1 holds "me", which an empty text searches as a name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The selection is reset for each case so any change comes from the line alone.
        selHuman = a_;
        selectionType = 1;
        selBone = &b_->mdl->bones[1];
        Exec(c.line);
        EXPECT_EQ(selHuman, c.expected);
        EXPECT_EQ(selectionType, 0);
        EXPECT_EQ(selBone, nullptr);
    }
    KVE_CopyString(R().strings[0], "beta");
    Exec("get");
    EXPECT_EQ(selHuman, b_);
}

// Which selecting instruction shows the bounding boxes of its new object and
// hides those of the old one, in each edit mode.
TEST_F(ObjectInstructionTest, SelectionMovesTheBoundingBoxMarks) {
    // Example: "get \"beta\"" in edit mode 4 clears alpha's mark without marking beta, while in
    // modes 1 and 3 it marks beta. "get \"nobody\"" keeps alpha's mark in mode 4 but clears it in
    // mode 1.
    struct Case {
        const char* line;
        int mode;
        int oldBoxes;  // drawBoxes of the old selection afterwards
        int newBoxes;  // of the new selection (-1: the player is selected)
    } cases[] = {
        {"get \"beta\"", 4, 0, 0},    {"get \"beta\"", 1, 0, 1},  {"get \"beta\"", 3, 0, 1},
        {"get \"nobody\"", 4, 1, -1}, {"get \"nobody\"", 1, 0, -1},
        {"player", 2, 1, -1},         {"player", 1, 0, -1},
        {"getByID", 4, 0, 0},         {"getByID", 1, 0, 1},         {"getByID", 2, 0, 0},
        {"make \"two\"", 4, 0, 0},    {"make \"two\"", 1, 0, 1},    {"make \"two\"", 2, 0, 1},
        {"make \"two\"", 3, 0, 0},    {"clone", 4, 0, 0},           {"clone", 2, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " in edit mode " + std::to_string(c.mode));
        editMode = c.mode;
        selHuman = a_;
        // Alpha starts marked and beta unmarked, so the values after the line come from the
        // instruction alone.
        SetObjectBoxMark(a_, 1);
        SetObjectBoxMark(b_, 0);
        // getByID with no argument reads i1, here beta's ID.
        R().ints[0] = (int)b_->ID;
        Exec(c.line);
        EXPECT_EQ(a_->mdl->drawBoxes, c.oldBoxes);
        if (c.newBoxes < 0) {
            EXPECT_EQ(selHuman, nullptr);
        } else {
            ASSERT_NE(selHuman, nullptr);
            // In none of these cases may alpha stay selected.
            ASSERT_NE(selHuman, a_);
            EXPECT_EQ(selHuman->mdl->drawBoxes, c.newBoxes);
        }
    }
}

// A frame of object scripts that each begin with "get me" clears the mark
// of the object chosen before, as the same "get me" run line by line does,
// whatever marks the editor set between frames (the scripts' "get me" trusts
// the object's note that its mark is clear instead of reading the model).
TEST_F(ObjectInstructionTest, GetMeOfAFrameMovesTheMarksAsALineByLineGetMe) {
    // Each object gets a looping "get me" script under event mask 1, the mask the frame helper
    // passes.
    for (human_being* h : {a_, b_}) {
        KVE_scripter* s = NewKVEScript("loop\rget me\rendloop\r");
        ASSERT_NE(s, nullptr);
        s->caller = h;
        s->eventMask = 1;
        h->scripts = s;
    }
    struct Step {
        const char* line;
        int mode;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;  // run between two frames
        // These are the drawBoxes values of alpha, beta and the made object after the second
        // frame.
        int alpha, beta, made;    // marks after the second frame (made: -1 none)
    } cases[] = {
        {"editor selects beta", {{"get \"beta\"", 1}}, 0, 0, -1},
        {"editor selects beta, then the player", {{"get \"beta\"", 1}, {"player", 2}}, 0, 1, -1},
        {"editor selects beta by number", {{"getByID", 1}}, 0, 0, -1},
        {"editor makes an object", {{"make \"two\"", 1}}, 0, 0, 0},
        {"editor makes an object, then the player", {{"make \"two\"", 2}, {"player", 3}}, 0, 0, 1},
        {"editor clones alpha", {{"get \"alpha\"", 4}, {"clone", 2}}, 0, 0, 0},
    };
    // Runs the objects' scripts, or their "get me" line by line.
    auto frame = [](bool lineByLine) {
        // For the line-by-line pass, each object that has scripts becomes the script target in
        // list order and runs "get me".
        if (!lineByLine) return HandleHumanScriptsForMask(1);
        for (human_being* h = baseHuman->next; h; h = h->next) {
            if (!h->scripts) continue;
            gHumanScriptTarget = h;
            Exec("get me");
        }
    };
    for (const Case& c : cases) {
        for (const bool lineByLine : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (lineByLine ? ", line by line" : ", scripts"));
            editMode = 4;
            // Each pass starts with the player selected and every mark cleared, then runs one
            // frame so each object's "get me" has run once before the steps.
            Exec("player");
            for (human_being* h = baseHuman->next; h; h = h->next) SetObjectBoxMark(h, 0);
            frame(lineByLine);
            const int before = CountObjects();
            // i1 holds beta's ID for the getByID step.
            R().ints[0] = static_cast<int>(b_->ID);
            for (const Step& step : c.steps) {
                editMode = step.mode;
                Exec(step.line);
            }
            editMode = 4;
            human_being* made = nullptr;  // the object a step made: the list's last
            // When the steps added an object, the last one in the list is taken as the made
            // object.
            if (CountObjects() > before)
                for (made = baseHuman->next; made->next;) made = made->next;
            frame(lineByLine);
            EXPECT_EQ(a_->mdl->drawBoxes, c.alpha);
            EXPECT_EQ(b_->mdl->drawBoxes, c.beta);
            if (c.made < 0) {
                EXPECT_EQ(made, nullptr);
            } else {
                ASSERT_NE(made, nullptr);
                EXPECT_EQ(made->mdl->drawBoxes, c.made);
            }
            // Removing the made object gives every pass the same two objects.
            if (made) RemoveHuman(made);
        }
    }
}

// With no script target, "get me" selects the player.
TEST_F(ObjectInstructionTest, GetMeInAGameScriptSelectsThePlayer) {
    selHuman = a_;
    gHumanScriptTarget = nullptr;
    Exec("get me");
    EXPECT_EQ(selHuman, nullptr);
}

// Gamma shares alpha's ID and comes later in the list, so "getByID 2", which reads i2, picks
// gamma. Register 0 falls back to i1 (99, no match) and register 40 is ignored; in both cases
// gamma stays selected.
TEST_F(ObjectInstructionTest, GetByIDTakesTheLastMatchAndKeepsTheSelectionWithoutOne) {
    human_being* c = Make("one.wtf", "gamma");
    ASSERT_NE(c, nullptr);
    c->ID = a_->ID;
    R().ints[1] = (int)a_->ID;
    Exec("getByID 2");
    EXPECT_EQ(selHuman, c);
    R().ints[0] = 99;
    Exec("getByID 0");  // below 1: register 1
    EXPECT_EQ(selHuman, c);
    Exec("getByID 40");  // beyond the bank: ignored
    EXPECT_EQ(selHuman, c);
}

// getID writes the selection's ID (beta's is 1). With the player selected, it writes 2, the number
// of IDs handed out. numobjects writes the object count, and with register 17 i1 keeps its 7.
TEST_F(ObjectInstructionTest, IdentityNumbers) {
    selHuman = b_;
    EXPECT_EQ(ExecResult("getID 3"), " // 1");
    EXPECT_EQ(R().ints[2], 1);
    selHuman = nullptr;
    Exec("getID");
    EXPECT_EQ(R().ints[0], 2);  // the count handed out
    EXPECT_EQ(ExecResult("numobjects 16"), " // 2");
    EXPECT_EQ(R().ints[15], 2);
    R().ints[0] = 7;
    Exec("numobjects 17");
    EXPECT_EQ(R().ints[0], 7);
}

// "hand" is bones[2]. An unknown name clears selBone, "none" clears both selBone and gSelBone, and
// with the player selected no bone is chosen.
TEST_F(ObjectInstructionTest, BoneSelectionByName) {
    selHuman = b_;
    Exec("bone \"hand\"");
    EXPECT_EQ(selBone, &b_->mdl->bones[2]);
    EXPECT_EQ(gSelBone, selBone);
    Exec("bone \"foot\"");
    EXPECT_EQ(selBone, nullptr);
    Exec("bone \"arm\"");
    Exec("bone none");
    EXPECT_EQ(selBone, nullptr);
    EXPECT_EQ(gSelBone, nullptr);
    selHuman = nullptr;
    Exec("bone \"arm\"");
    EXPECT_EQ(selBone, nullptr);
}

// Any word other than "none" leaves the last hit as it was.
TEST_F(ObjectInstructionTest, CollNoneForgetsTheLastHit) {
    gHitPerson = a_;
    Exec("coll something");
    EXPECT_EQ(gHitPerson, a_);
    Exec("coll none");
    EXPECT_EQ(gHitPerson, nullptr);
}

// "mark N" writes x, y and z into fN..fN+2; N outside 1..14 falls back to f1. It marks the
// player's position when nothing is selected and the bone's tpos when a bone is selected.
TEST_F(ObjectInstructionTest, MarkWritesTheTargetsPosition) {
    a_->xpos = 1, a_->ypos = 2, a_->zpos = 3;
    playerPos = {4, 5, 6};
    selHuman = a_;
    EXPECT_EQ(ExecResult("mark 4"), " // 1.000000, 2.000000, 3.000000");
    EXPECT_EQ(R().floats[3], 1.0);
    EXPECT_EQ(R().floats[5], 3.0);
    Exec("mark 20");  // outside 1..14: register 1
    EXPECT_EQ(R().floats[0], 1.0);
    selHuman = nullptr;
    Exec("mark 14");
    EXPECT_EQ(R().floats[13], 4.0);
    EXPECT_EQ(R().floats[15], 6.0);
    selHuman = b_;
    Exec("bone \"hand\"");
    b_->mdl->bones[2].tpos = {7, 8, 9};
    Exec("mark");
    EXPECT_EQ(R().floats[0], 7.0);
}

// "light 3" addresses LightPositions[2], and the fourth value of "put" sets w. "mark 13" writes
// all four values into f13..f16, while "mark 14" writes only three and leaves f1 untouched.
TEST_F(ObjectInstructionTest, MarkAndPutOnALightUseFourValuesWithinTheBank) {
    Exec("light 3");
    Exec("put 1,2,3,0.5");
    EXPECT_EQ(LightPositions[2][3], 0.5f);
    Exec("mark 13");
    EXPECT_EQ(R().floats[12], 1.0);
    EXPECT_EQ(R().floats[15], 0.5);
    R().floats[0] = -1;
    Exec("mark 14");  // f14..f16 only: the fourth value has no register
    EXPECT_EQ(R().floats[13], 1.0);
    EXPECT_EQ(R().floats[15], 3.0);
    EXPECT_EQ(R().floats[0], -1.0);
}

// "put" shifts the object's box by the same offset as the object, and with no arguments it reads
// f1..f3. With a bone selected, it sets the bone's xmod and leaves the object where it is.
TEST_F(ObjectInstructionTest, PutMovesObjectWithItsBoxPlayerOrBone) {
    selHuman = a_;
    const vector_type min = a_->mdl->newBoxMin, max = a_->mdl->newBoxMax;
    Exec("put 10,0,-2");
    EXPECT_EQ(a_->xpos, 10.0f);
    EXPECT_EQ(a_->zpos, -2.0f);
    EXPECT_FLOAT_EQ(a_->mdl->newBoxMin.x, min.x + 10.0f);
    EXPECT_FLOAT_EQ(a_->mdl->newBoxMax.z, max.z - 2.0f);
    R().floats[0] = 1, R().floats[1] = 2, R().floats[2] = 3;
    selHuman = nullptr;
    Exec("put");
    EXPECT_EQ(playerPos.x, 1.0f);
    EXPECT_EQ(playerPos.z, 3.0f);
    selHuman = b_;
    Exec("bone \"arm\"");
    Exec("put 0.5,0.25,0");
    EXPECT_EQ(b_->mdl->bones[1].xmod, 0.5f);
    EXPECT_EQ(b_->xpos, 0.0f);
}

// setName refuses a name that another object holds and cuts a long name to 32 characters. With the
// player selected, getName leaves s1 alone and setName names no object.
TEST_F(ObjectInstructionTest, NamesOfObjectsAndModels) {
    selHuman = b_;
    EXPECT_EQ(ExecResult("getName 2"), " // beta");
    EXPECT_STREQ(R().strings[1], "beta");
    Exec("getModel 0");
    EXPECT_STREQ(R().strings[0], "two.wtf");
    Exec("setName \"alpha\"");  // taken
    EXPECT_STREQ(b_->name, "beta");
    Exec("setName delta");
    EXPECT_STREQ(b_->name, "delta");
    Exec("setName \"a-name-that-is-much-longer-than-thirty-two-characters\"");
    EXPECT_STREQ(b_->name, "a-name-that-is-much-longer-than-");
    KVE_CopyString(R().strings[0], "kept");
    selHuman = nullptr;
    Exec("getName");
    Exec("setName \"ghost\"");
    EXPECT_STREQ(R().strings[0], "kept");
    EXPECT_EQ(GetHumanByName("ghost"), nullptr);
}

// With the player selected, setTeam takes i1 into gTeam. "type 2" turns player collisions off and
// "type 1" turns them back on.
TEST_F(ObjectInstructionTest, TeamsAndTypesOfObjectsAndPlayer) {
    selHuman = a_;
    Exec("setTeam 4");
    EXPECT_EQ(a_->team, 4);
    EXPECT_EQ(ExecResult("getTeam 2"), " // 4");
    Exec("type 3");
    EXPECT_EQ(a_->objectType, 3);
    selHuman = nullptr;
    R().ints[0] = 9;
    Exec("setTeam");
    EXPECT_EQ(gTeam, 9);
    Exec("getTeam 5");
    EXPECT_EQ(R().ints[4], 9);
    Exec("type 2");
    EXPECT_EQ(gPlayerCollisions, 0);
    Exec("type 1");
    EXPECT_EQ(gPlayerCollisions, 1);
}

}  // namespace
}  // namespace leveltest
