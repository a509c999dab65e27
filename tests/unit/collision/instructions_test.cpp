// The movement, orientation, vector and collision instructions.
#include <cmath>
#include <cstring>
#include <string>

#include "collision_fixture.h"

using namespace colltest;

namespace {

using Handler = void (*)(char*, char*);

// Handlers take a writable parameter text and append their result to a buffer, so Run copies the
// text first and starts from an empty buffer.
class InstructionTest : public CollisionTest {
protected:
    // Runs a handler on a copy of text; returns the result text it appended.
    std::string Run(Handler h, const char* text) {
        char parms[kLineParmsSize];
        KVE_CopyString(parms, text);
        char buffer[kResultBufferSize] = "";
        h(parms, buffer);
        return buffer;
    }
    // Registers are numbered from 1 and the arrays from 0: f1 is floats[0], so SetFloats({a, b},
    // 4) writes f4 and f5.
    static void SetFloats(std::initializer_list<double> values, int first = 1) {
        int i = first - 1;
        for (double v : values) gScriptVars.floats[i++] = v;
    }
    static double F(int n) { return gScriptVars.floats[n - 1]; }
    static int I(int n) { return gScriptVars.ints[n - 1]; }

    // An object loaded from a model file: a triangle 1 wide and 2 high.
    human_being* ModelObject() {
        // routePath stays set to the test models folder after this, so later loads by name also
        // look there.
        std::string folder = std::string(KVE_TEST_DATA_DIR) + "/models/";
        KVE_CopyString(routePath, folder.c_str());
        human_being* h = AddHuman2("robot.wtf");
        EXPECT_NE(h, nullptr);
        return h;
    }
};

TEST_F(InstructionTest, SpinAndAxisAreInverse) {
    struct Case {
        const char* target;
        const char* spin;
        double x, y, z;  // what axis reads back
    };
    // Object angles wrap into the range the expectations show: 370 reads back as 10 and -190 as
    // 170, while the player's and a bone's angles come back as given.
    const Case cases[] = {
        {"player", "10,0,0", 10, 0, 0},
        {"player", "20,45,-30", 20, 45, -30},
        {"object", "370,-190,10", 10, 170, 10},
        {"object", "0,90,0", 0, 90, 0},
        {"bone", "400,5,6", 400, 5, 6},  // bones keep the angles as given
    };
    kvnbone bone{};
    for (const Case& c : cases) {
        // Each case starts from a reset engine and a fresh object list, so an earlier case's spin
        // or object cannot leak into the next.
        KVE_ResetAllState();
        InitObjectList();
        selHuman = nullptr;
        selBone = nullptr;
        if (std::strcmp(c.target, "object") == 0) selHuman = AddObject(V(0, 0, 0), V(1, 1, 1), 1, 1);
        if (std::strcmp(c.target, "bone") == 0) selBone = &bone;
        Run(kveinstr_spin, c.spin);
        std::string out = Run(kveinstr_axis, "4");
        EXPECT_NEAR(F(4), c.x, 1e-4) << c.target << " " << c.spin;
        EXPECT_NEAR(F(5), c.y, 1e-4) << c.target << " " << c.spin;
        EXPECT_NEAR(F(6), c.z, 1e-4) << c.target << " " << c.spin;
        EXPECT_NE(out.find(" // "), std::string::npos);
    }
    selBone = nullptr;
}

// A player heading of 0 becomes a viewangle of 180 while the pitch goes to updownangle unchanged.
TEST_F(InstructionTest, SpinOfThePlayerTurnsTheHeadingAround) {
    Run(kveinstr_spin, "10,0,0");
    EXPECT_FLOAT_EQ(updownangle, 10.0f);
    EXPECT_FLOAT_EQ(viewangle, 180.0f);
    // Empty text: the angles come from f1..f3.
    SetFloats({0, 90, 5});
    Run(kveinstr_spin, "");
    EXPECT_FLOAT_EQ(viewangle, 90.0f);
    EXPECT_FLOAT_EQ(zangle, 5.0f);
}

// The float bank ends at register 16, so a three-register write asked for at 16 lands on 14..16,
// and a one-register write asked for at 40 lands on 16.
TEST_F(InstructionTest, RegisterNumbersAreLimitedToTheBank) {
    selHuman = AddObject(V(0, 0, 0), V(1, 1, 1), 1, 1);
    selHuman->xang = 1;
    selHuman->yang = 2;
    selHuman->zang = 3;
    gScriptVars.floats[15] = -1;
    Run(kveinstr_axis, "16");  // three registers from 14
    EXPECT_DOUBLE_EQ(F(14), 1);
    EXPECT_DOUBLE_EQ(F(16), 3);
    Run(kveinstr_axis, "-3");  // below 1 becomes 1
    EXPECT_DOUBLE_EQ(F(1), 1);
    gCollisionNormal = V(0, 0, 1);
    // Register 99 is clamped like 16, so the normal's z, 1, ends up in f16.
    Run(kveinstr_collnormal, "99");
    EXPECT_DOUBLE_EQ(F(16), 1);
    SetFloats({0, 0, 0, 3, 4, 0});
    // Points (0, 0, 0) and (3, 4, 0) are 5 apart; dir writes the unit direction (0.6, 0.8, 0) at
    // 14..16.
    Run(kveinstr_dist, "40");
    EXPECT_DOUBLE_EQ(F(16), 5);
    SetFloats({0, 0, 0, 3, 4, 0});
    Run(kveinstr_dir, "15");
    EXPECT_NEAR(F(14), 0.6, 1e-6);
    EXPECT_NEAR(F(15), 0.8, 1e-6);
    SetFloats({1, 0, 0});
    // Direction (1, 0, 0) has heading 90, which lands in f15 because the three results are moved
    // down to start at 14.
    Run(kveinstr_dirToAngles, "1,16");
    EXPECT_NEAR(F(15), 90, 1e-4);
}

// Heading follows x against z ((1, 0, 0) gives 90, (0, 0, -1) gives 180), pitch is negative for
// upward y ((0, s, s) gives -45), the third register is always 0, and the result text starts with
// " // ".
TEST_F(InstructionTest, DirToAnglesGivesPitchAndHeading) {
    struct Case {
        double x, y, z, pitch, heading;
    };
    const double s = std::sqrt(0.5);
    const Case cases[] = {
        {1, 0, 0, 0, 90}, {-1, 0, 0, 0, -90}, {0, 0, 1, 0, 0}, {0, 0, -1, 0, 180},
        {0, s, s, -45, 0}, {0, 1, 0, -90, 0}, {0, 0, 0, 0, 0},  // no heading: 0, not a division by 0
    };
    for (const Case& c : cases) {
        SetFloats({c.x, c.y, c.z});
        std::string out = Run(kveinstr_dirToAngles, "1,4");
        EXPECT_NEAR(F(4), c.pitch, 1e-3) << c.x << "," << c.y << "," << c.z;
        EXPECT_NEAR(F(5), c.heading, 1e-3) << c.x << "," << c.y << "," << c.z;
        EXPECT_DOUBLE_EQ(F(6), 0);
        EXPECT_EQ(out.rfind(" // ", 0), 0u);
    }
}

// The round trip checks that the angles dirToAngles writes to f1..f3 are the ones spin reads from
// an empty text, and that ghost moves along the facing those angles give.
TEST_F(InstructionTest, DirectionToAnglesAndBackAlongTheFacing) {
    // dirToAngles, then spin on an object, then ghost 1 moves it by the unit
    // direction it started from.
    const vector_type dirs[] = {V(1, 0, 0), V(0, 0, 1), V(-1, 0, 0), V(0.3f, 0.5f, -0.8f), V(-2, -1, 1),
                                V(0.1f, -3, -0.2f)};
    selHuman = AddObject(V(0, 0, 0), V(1, 1, 1), 1, 1);
    for (const vector_type& d : dirs) {
        selHuman->xpos = selHuman->ypos = selHuman->zpos = 0;
        SetFloats({d.x, d.y, d.z});
        Run(kveinstr_dirToAngles, "");
        Run(kveinstr_spin, "");
        Run(kveinstr_ghost, "1");
        vector_type u = d;
        Normalize(&u);
        EXPECT_NEAR(selHuman->xpos, u.x, 1e-4) << d.x << "," << d.y << "," << d.z;
        EXPECT_NEAR(selHuman->ypos, u.y, 1e-4) << d.x << "," << d.y << "," << d.z;
        EXPECT_NEAR(selHuman->zpos, u.z, 1e-4) << d.x << "," << d.y << "," << d.z;
    }
}

TEST_F(InstructionTest, BounceReflectsOnThePlaneOfTheNormal) {
    // Direction (1, -1, 0) is reflected on normal (0, 1, 0) to (1, 1, 0), which comes back as a
    // unit vector: 0.7071 on x and y.
    SetFloats({1, -1, 0, 0, 1, 0});
    std::string out = Run(kveinstr_bounce, "7");
    EXPECT_NEAR(F(7), 0.7071, 1e-4);
    EXPECT_NEAR(F(8), 0.7071, 1e-4);
    EXPECT_NEAR(F(9), 0.0, 1e-6);
    EXPECT_NE(out.find("0.707"), std::string::npos);
    // Bouncing the result again on the same normal gives the unit start back.
    SetFloats({F(7), F(8), F(9)});
    // f4..f6 still hold the normal, so bouncing (0.7071, 0.7071, 0) gives (0.7071, -0.7071, 0),
    // written from f1.
    Run(kveinstr_bounce, "0");  // below 1 becomes 1
    EXPECT_NEAR(F(1), 0.7071, 1e-4);
    EXPECT_NEAR(F(2), -0.7071, 1e-4);
}

// Two equal points have no direction; the result is the zero vector in f1..f3.
TEST_F(InstructionTest, DirOfEqualPointsIsZero) {
    SetFloats({2, 2, 2, 2, 2, 2});
    Run(kveinstr_dir, "");
    EXPECT_DOUBLE_EQ(F(1), 0);
    EXPECT_DOUBLE_EQ(F(2), 0);
    EXPECT_DOUBLE_EQ(F(3), 0);
}

TEST_F(InstructionTest, PokeWithAndWithoutObjects) {
    editMode = 4;
    AddWallFacingMinusX(5.0f, 5.0f);
    GenerateLevelFromMesh();
    human_being* box = AddObject(V(3.5f, 0, 0), V(0.5f, 0.5f, 0.5f), 0.5f, 0.5f);
    SetFloats({0, 0, 0, 10, 0, 0});
    gDoObjectPoke = 1;
    // With the third field e the wall at x = 5 is reported (code 1, hit x in f7) even though the
    // object's box starts nearer, at x = 3.
    std::string out = Run(kveinstr_poke, "2,7,e");
    EXPECT_EQ(I(2), 1);
    EXPECT_DOUBLE_EQ(F(7), 5);
    EXPECT_EQ(out, " // 1");
    EXPECT_EQ(gDoObjectPoke, 1);  // restored

    SetFloats({0, 0, 0, 10, 0, 0});
    gPokeObject = box;
    // With gPokeObject set the object is hit: code 2 and the near face of its box, x = 3.5 - 0.5 =
    // 3.
    out = Run(kveinstr_poke, "");
    EXPECT_EQ(I(1), 2);
    EXPECT_DOUBLE_EQ(F(1), 3);
    EXPECT_EQ(gHitPerson, box);
    EXPECT_EQ(gPokeObject, nullptr);  // cleared after the query

    // Nothing on the line: code 0, the float registers stay.
    SetFloats({0, 10, 0, 10, 10, 0, 42});
    Run(kveinstr_poke, "3,7,x");
    EXPECT_EQ(I(3), 0);
    EXPECT_DOUBLE_EQ(F(7), 42);
}

TEST_F(InstructionTest, TeampokeSeesOnlyObjectsOfThatTeam) {
    editMode = 4;
    human_being* red = AddObject(V(3, 0, 0), V(0.5f, 0.5f, 0.5f), 0.5f, 0.5f);
    human_being* blue = AddObject(V(6, 0, 0), V(0.5f, 0.5f, 0.5f), 0.5f, 0.5f);
    red->team = 1;
    blue->team = 2;
    SetFloats({0, 0, 0, 10, 0, 0});
    // Team 2 skips the red object at x = 3 and hits the blue one at x = 6 on the face of its box,
    // 6 - 0.5 = 5.5; code 2 marks an object hit.
    std::string out = Run(kveinstr_teampoke, "1,4,2");
    EXPECT_EQ(I(1), 2);
    EXPECT_EQ(gHitPerson, blue);
    EXPECT_DOUBLE_EQ(F(4), 5.5);
    EXPECT_EQ(out, " // 2");
    // Without team text the team comes from i1.
    SetFloats({0, 0, 0, 10, 0, 0});
    gScriptVars.ints[0] = 1;
    Run(kveinstr_teampoke, "5,4");
    EXPECT_EQ(I(5), 2);
    EXPECT_EQ(gHitPerson, red);
    gScriptVars.ints[0] = 9;
    // No object is on team 9, so the result is code 0.
    Run(kveinstr_teampoke, "5,4");
    EXPECT_EQ(I(5), 0);
}

TEST_F(InstructionTest, SpherecollReportsContactAndPoint) {
    AddFloor(0.0f, 10.0f);
    GenerateLevelFromMesh();
    selHuman = AddObject(V(0, 2, 0), V(0.5f, 0.5f, 0.5f), 0.5f, 0.5f);
    // The sphere moves from the origin by (0, -3, 0); from y = 2 with radius 0.5 it reaches the
    // floor at y = 0, so b3 is set and the contact point's y, f11, is 0.
    SetFloats({0, 0, 0, 0, -3, 0});
    Run(kveinstr_spherecoll, "3,10");
    EXPECT_EQ(gScriptVars.bools[2], 1);
    EXPECT_NEAR(F(11), 0.0, 1e-6);
    SetFloats({0, 0, 0, 0, 1, 0});
    // Moving up by 1 meets nothing, and the empty text puts the contact flag in b1.
    Run(kveinstr_spherecoll, "");
    EXPECT_EQ(gScriptVars.bools[0], 0);
}

TEST_F(InstructionTest, IntersectFindsOverlappingBoxes) {
    // Boxes with half size 1 at x = 0 and x = 2.5 span -1..1 and 1.5..3.5, so they do not overlap
    // until grown.
    selHuman = AddObject(V(0, 0, 0), V(1, 1, 1), 1, 1);
    human_being* near = AddObject(V(2.5f, 0, 0), V(1, 1, 1), 1, 1);
    KVE_CopyString(near->name, "near");
    gScriptVars.ints[3] = 7;
    Run(kveinstr_intersect, "4");
    EXPECT_EQ(I(4), 0);  // 1 apart
    gScriptVars.floats[2] = 0.6;
    // Growing by f3 = 0.6 closes the gap, so the near object is found: code 2 and gHitPerson.
    Run(kveinstr_intersect, "4,-5,3");  // grown by f3
    EXPECT_EQ(I(4), 2);
    EXPECT_EQ(gHitPerson, near);
    // By name: a name of no object finds nothing.
    KVE_CopyString(gScriptVars.strings[1], "nobody");
    Run(kveinstr_intersect, "4,2,3");
    EXPECT_EQ(I(4), 0);
    KVE_CopyString(gScriptVars.strings[1], "near");
    Run(kveinstr_intersect, "99,2,3");  // a outside the bank becomes 1
    EXPECT_EQ(I(1), 2);
    // HUD objects and type 2 are not tested in the list walk.
    near->HUD = 1;
    Run(kveinstr_intersect, "4,-5,3");
    EXPECT_EQ(I(4), 0);
    // Without an object only the register is cleared.
    selHuman = nullptr;
    gScriptVars.ints[3] = 5;
    Run(kveinstr_intersect, "4");
    EXPECT_EQ(I(4), 0);
}

TEST_F(InstructionTest, SizeScalesRelativeToTheCurrentSize) {
    human_being* h = ModelObject();
    ASSERT_NE(h, nullptr);
    selHuman = h;
    const float height = h->mdl->sizes.y;
    ASSERT_GT(height, 0.0f);

    // A size of 0 is refused with a message and changes nothing.
    std::string out = Run(kveinstr_size, "0");
    EXPECT_EQ(out, " // Nah, this sucks!");
    EXPECT_FLOAT_EQ(h->mdl->sizes.y, height);

    Run(kveinstr_size, "200");
    EXPECT_NEAR(h->mdl->sizes.y, 2 * height, 1e-5);
    // 200 and then 100 give back the first height, so each percentage is applied to the size the
    // model was loaded with, not the size left by the last call.
    Run(kveinstr_size, "100");
    EXPECT_NEAR(h->mdl->sizes.y, height, 1e-5);

    // A negative size is used as its absolute value, and that value is also kept in the object's
    // tempf[0].
    out = Run(kveinstr_size, "-50");
    EXPECT_NE(out.find("No negative scale. Scaling 50.000000 instead."), std::string::npos);
    EXPECT_NEAR(h->mdl->sizes.y, 0.5f * height, 1e-5);
    EXPECT_FLOAT_EQ(h->extra->tempf[0], 50.0f);
}

TEST_F(InstructionTest, Size3DChangesOnlyTheGivenAxes) {
    human_being* h = ModelObject();
    ASSERT_NE(h, nullptr);
    selHuman = h;
    const vector_type before = h->mdl->sizes;
    // A 0 leaves that axis as it is, so only y is doubled, and the y scalar becomes 2.
    Run(kveinstr_size3D, "0,200,0");
    EXPECT_NEAR(h->mdl->sizes.y, 2 * before.y, 1e-5);
    EXPECT_NEAR(h->mdl->sizes.x, before.x, 1e-5);
    EXPECT_NEAR(h->mdl->scalars.y, 2.0f, 1e-6);
    EXPECT_NEAR(h->mdl->scalars.x, 1.0f, 1e-6);
    Run(kveinstr_size3D, "300,100,-1");
    EXPECT_NEAR(h->mdl->sizes.x, 3 * before.x, 1e-5);
    EXPECT_NEAR(h->mdl->sizes.y, before.y, 1e-5);
}

// A uniform size multiplies the per-axis factors already set: after size3D doubled y, size 50
// brings y back to 2 × 0.5 = 1 and halves x.
TEST_F(InstructionTest, Size3DGoesOnFromTheUniformSize) {
    human_being* h = ModelObject();
    ASSERT_NE(h, nullptr);
    selHuman = h;
    const vector_type before = h->mdl->sizes;
    Run(kveinstr_size, "200");
    Run(kveinstr_size, "100");
    Run(kveinstr_size3D, "0,200,0");
    EXPECT_NEAR(h->mdl->sizes.y, 2 * before.y, 1e-5);
    EXPECT_NEAR(h->mdl->sizes.x, before.x, 1e-5);
    Run(kveinstr_size, "50");  // half of everything
    EXPECT_NEAR(h->mdl->sizes.y, before.y, 1e-5);
    EXPECT_NEAR(h->mdl->sizes.x, 0.5f * before.x, 1e-5);
    EXPECT_NEAR(h->mdl->scalars.y, 1.0f, 1e-6);
}

// Without a selected object none of these handlers writes anything: size returns no text and
// getSpeed leaves f1 at 7.
TEST_F(InstructionTest, SizeInstructionsNeedAnObject) {
    selHuman = nullptr;
    EXPECT_EQ(Run(kveinstr_size, "0"), "");
    Run(kveinstr_size3D, "0,200,0");
    gScriptVars.floats[0] = 7;
    Run(kveinstr_getSpeed, "");
    EXPECT_DOUBLE_EQ(F(1), 7);
}

TEST_F(InstructionTest, SpeedIsSetAndRead) {
    selHuman = AddObject(V(0, 0, 0), V(1, 1, 1), 1, 1);
    // setSpeed takes its value from the text, or from f1 when the text is empty.
    Run(kveinstr_setSpeed, "0.25");
    EXPECT_FLOAT_EQ(selHuman->speed, 0.25f);
    gScriptVars.floats[0] = 0.5;
    Run(kveinstr_setSpeed, "");
    Run(kveinstr_getSpeed, "");
    EXPECT_DOUBLE_EQ(F(1), 0.5);
}

TEST_F(InstructionTest, EggShapesTheCollisionEllipsoid) {
    // With no object selected, egg sets the player's collision dimensions.
    Run(kveinstr_egg, "0.5,1,0.5");
    EXPECT_FLOAT_EQ(gPlayerDimensions.x, 0.5f);
    EXPECT_FLOAT_EQ(gPlayerDimensions.y, 1.0f);
    selHuman = AddObject(V(0, 0, 0), V(1, 2, 3), 1, 1);
    Run(kveinstr_egg, "2,0.5");  // z keeps its default 1
    EXPECT_FLOAT_EQ(selHuman->mdl->eRadius.x, 2.0f);
    EXPECT_FLOAT_EQ(selHuman->mdl->eRadius.y, 1.0f);
    EXPECT_FLOAT_EQ(selHuman->mdl->eRadius.z, 3.0f);
    // Scenery objects keep their ellipsoid when egg runs.
    selHuman->isScenery = 1;
    Run(kveinstr_egg, "5,5,5");
    EXPECT_FLOAT_EQ(selHuman->mdl->eRadius.x, 2.0f);
}

TEST_F(InstructionTest, MoveWalksAndCarriesTheBox) {
    selHuman = AddObject(V(0, 0, 0), V(1, 1, 1), 1, 1);
    alwaysWalk = 0;
    // With yang 0 the object moves along +z, and its box, -1..1 before, moves with it to 1..3.
    Run(kveinstr_move, "2");
    EXPECT_NEAR(selHuman->zpos, 2.0f, 1e-5);
    EXPECT_NEAR(selHuman->mdl->newBoxMin.z, 1.0f, 1e-5);
    EXPECT_NEAR(selHuman->mdl->newBoxMax.z, 3.0f, 1e-5);
    EXPECT_EQ(alwaysWalk, 0);
    selHuman = nullptr;
    viewangle = 90;
    playerPos = V(0, 0, 0);
    // With no object selected move acts on the player, and a viewangle of 90 moves it along +x.
    Run(kveinstr_move, "1");
    EXPECT_NEAR(playerPos.x, 1.0f, 1e-5);
    EXPECT_NEAR(playerPos.z, 0.0f, 1e-5);
}

TEST_F(InstructionTest, GoWalksIntoAWallAndStops) {
    AddWallFacingMinusX(3.0f, 10.0f);
    GenerateLevelFromMesh();
    // The ellipsoid radius is 1 on x, so the centre stops one unit before the wall at x = 3, at 2.
    selHuman = AddObject(V(0, 0, 0), V(1, 1, 1), 0, 1);
    selHuman->yang = 90;  // facing +x
    gCurrentTime = gOldTime = 100;  // no gravity this frame
    Run(kveinstr_go, "1.5");
    EXPECT_NEAR(selHuman->xpos, 1.5f, 1e-5);
    Run(kveinstr_go, "1.5");
    EXPECT_NEAR(selHuman->xpos, 2.0f, 1e-3);
    EXPECT_LE(selHuman->xpos, 2.0f);
    // Gravity grows with the frame time.
    gCurrentTime = 120;
    Run(kveinstr_go, "0");
    EXPECT_NEAR(selHuman->ypos, -0.2f, 1e-5);
}

TEST_F(InstructionTest, FlyCollidesWhereGhostPassesThrough) {
    AddWallFacingMinusX(3.0f, 10.0f);
    GenerateLevelFromMesh();
    selHuman = AddObject(V(0, 0, 0), V(1, 1, 1), 0, 1);
    selHuman->yang = 90;
    // fly stops at the wall like go does, and the new box moves with the object: its max x is xpos
    // + 1.
    Run(kveinstr_fly, "5");
    EXPECT_NEAR(selHuman->xpos, 2.0f, 1e-3);
    EXPECT_NEAR(selHuman->mdl->newBoxMax.x, selHuman->xpos + 1.0f, 1e-4);
    // ghost ignores the wall and goes the full 5, from 2 to 7.
    Run(kveinstr_ghost, "5");
    EXPECT_NEAR(selHuman->xpos, 7.0f, 1e-3);
}

TEST_F(InstructionTest, NonNumbersDoNotMoveAnything) {
    selHuman = AddObject(V(0, 0, 0), V(1, 1, 1), 1, 1);
    for (Handler h : {kveinstr_move, kveinstr_go, kveinstr_ghost, kveinstr_fly}) {
        Run(h, "abc");
        Run(h, "nan");
    }
    // Only x and z must stay 0; for y the test checks only that it stays finite.
    EXPECT_FLOAT_EQ(selHuman->xpos, 0.0f);
    EXPECT_FLOAT_EQ(selHuman->zpos, 0.0f);
    EXPECT_TRUE(std::isfinite(selHuman->ypos));
}

}  // namespace
