// Bone timelines, morphs and sets, looping, posing matrices and the bone code
// table.
#include <algorithm>
#include <cmath>
#include <list>
#include <numbers>
#include <string>
#include <vector>

#include "model_fixture.h"

using kvetest::Console;
using kvetest::DataPath;

namespace {

// Fixture that loads "two_bones.wtf" for each test. The tests use bones 0 to 2, with 1 the arm and
// 2 the hand, and the timelines of the same numbers.
class Animation : public kvetest::ModelTest {
protected:
    void SetUp() override {
        kvetest::ModelTest::SetUp();
        m_ = Load(DataPath("two_bones.wtf"));
        ASSERT_NE(m_, nullptr) << Console();
    }
    // A one-off animation of the given instructions (owned by the test).
    kvnanim* MakeAnim(std::initializer_list<kvnaniminstr> list, int looping = 0) {
        anims_.emplace_back();
        kvnanim& a = anims_.back();
        // Resets the new node to a value-initialised animation before its instructions are
        // attached.
        a = kvnanim();
        instrs_.emplace_back(list);
        a.instructions = instrs_.back().data();
        a.numInstructions = static_cast<unsigned int>(instrs_.back().size());
        a.looping = looping;
        return &a;
    }
    // Sets only type, bone, times, xmod and yang. Every other field of the instruction is
    // zero-initialised.
    static kvnaniminstr Instr(int type, int bone, unsigned long start, unsigned long end, float xmod, float yang) {
        kvnaniminstr in{};
        in.instructionType = type;
        in.boneNumber = bone;
        in.startTime = start;
        in.endTime = end;
        in.xmod = xmod;
        in.yang = yang;
        return in;
    }
    void TearDown() override {
        // Timelines point at the test's animations: release them first.
        for (unsigned int b = 0; b <= m_->numBones; ++b) m_->timelines[b].whichAnimation = nullptr;
        kvetest::ModelTest::TearDown();
    }
    kvnmdl* m_ = nullptr;
    std::list<kvnanim> anims_;
    std::list<std::vector<kvnaniminstr>> instrs_;
};

TEST_F(Animation, StartingSpreadsInstructionsOntoBoneTimelines) {
    gCurrentTime = 10000;
    // A zero time shift anchors the animation at gCurrentTime. The arm's 0..1000 becomes
    // 10000..11000, and the hand's instruction from 500 becomes 10500..11250, so it ends at 750.
    ScanAnimationForBoneTimelines(m_, &m_->animations[0], 0);
    const kvnbonetimeline& arm = m_->timelines[1];
    const kvnbonetimeline& hand = m_->timelines[2];
    EXPECT_EQ(m_->timelines[0].numInstructions, 0);
    ASSERT_EQ(arm.numInstructions, 1);
    EXPECT_EQ(arm.whichAnimation, &m_->animations[0]);
    EXPECT_EQ(arm.start, 10000ul);
    EXPECT_EQ(arm.end, 11000ul);
    EXPECT_EQ(arm.duration, 1000ul);
    EXPECT_EQ(arm.instructions[0].startTime, 10000ul);
    ASSERT_EQ(hand.numInstructions, 1);
    EXPECT_EQ(hand.instructions[0].startTime, 10500ul);
    EXPECT_EQ(hand.end, 11250ul);
    // The animation's own instructions keep their relative times.
    EXPECT_EQ(m_->animations[0].instructions[1].startTime, 500ul);

    UpdateModelBones(m_, 10250);
    // The morph is linear. 22.5 at a quarter and 45 at half match a 90 degree yang target over
    // 1000 ms.
    EXPECT_FLOAT_EQ(m_->bones[1].yang, 22.5f);
    EXPECT_FLOAT_EQ(m_->bones[2].zang, 0.0f);  // the set lies ahead
    UpdateModelBones(m_, 10500);
    EXPECT_FLOAT_EQ(m_->bones[1].yang, 45.0f);
    EXPECT_FLOAT_EQ(m_->bones[2].zang, 45.0f);
    EXPECT_FLOAT_EQ(m_->bones[2].ymod, 0.5f);
    // After its end the morph is inactive and the bone keeps its last value.
    UpdateModelBones(m_, 20000);
    EXPECT_FLOAT_EQ(m_->bones[1].yang, 45.0f);
}

TEST_F(Animation, MorphTakesTheShorterWayRound) {
    m_->bones[1].yang = 170;
    // The target -170 from 170 is 340 degrees one way and 20 the other. The morph must take the
    // 20.
    kvnanim* a = MakeAnim({Instr(kAnimMorph, 1, 0, 1000, 0, -170)});
    gCurrentTime = 5000;
    ScanAnimationForBoneTimelines(m_, a, 0);
    UpdateModelBones(m_, 5250);
    EXPECT_FLOAT_EQ(m_->bones[1].yang, 175.0f);
    // The instruction's stored change is expected to be +20 here, not -340.
    EXPECT_FLOAT_EQ(m_->timelines[1].instructions[0].m2[4], 20.0f);
    UpdateModelBones(m_, 5500);
    // Halfway the angle sits exactly at the half turn, where either 180 or -180 is accepted.
    EXPECT_FLOAT_EQ(std::fabs(m_->bones[1].yang), 180.0f);
    UpdateModelBones(m_, 5750);
    EXPECT_FLOAT_EQ(m_->bones[1].yang, -175.0f);
}

TEST_F(Animation, MorphOnEveryAxisTakesTheShorterWayAcrossTheHalfTurn) {
    // Both ways across +-180, on x, y and z in turn: 20 degrees through the
    // half turn, never 340 degrees back.
    const struct {
        float from, to;
        float atQuarter, atThreeQuarters;
    } crossings[] = {
        {170, -170, 175, -175},
        {-170, 170, -175, 175},
    };
    const char* const names[3] = {"x", "y", "z"};
    for (int axis = 0; axis < 3; ++axis) {
        for (const auto& c : crossings) {
            SCOPED_TRACE(testing::Message() << names[axis] << " from " << c.from << " to " << c.to);
            kvnbone& bone = m_->bones[1];
            // Pointers to the three angles let one loop drive x, y and z. All are zeroed each pass
            // so the final check can see that only the chosen axis moved.
            float* angles[3] = {&bone.xang, &bone.yang, &bone.zang};
            for (float* a : angles) *a = 0;
            *angles[axis] = c.from;
            kvnaniminstr in{};
            in.instructionType = kAnimMorph;
            in.boneNumber = 1;
            in.endTime = 1000;
            float* targets[3] = {&in.xang, &in.yang, &in.zang};
            *targets[axis] = c.to;
            // Each case adds a fresh animation and rescans, replacing the previous one on bone 1's
            // timeline.
            kvnanim* a = MakeAnim({in});
            gCurrentTime = 5000;
            ScanAnimationForBoneTimelines(m_, a, 0);
            UpdateModelBones(m_, 5250);
            EXPECT_FLOAT_EQ(*angles[axis], c.atQuarter);
            UpdateModelBones(m_, 5500);
            EXPECT_FLOAT_EQ(std::fabs(*angles[axis]), 180.0f);
            UpdateModelBones(m_, 5750);
            EXPECT_FLOAT_EQ(*angles[axis], c.atThreeQuarters);
            for (int other = 0; other < 3; ++other)
                if (other != axis) EXPECT_FLOAT_EQ(*angles[other], 0.0f) << names[other] << " moved";
        }
    }
}

TEST_F(Animation, PositiveTimeShiftStartsInThePast) {
    kvnanim* a = MakeAnim({Instr(kAnimMorph, 1, 0, 1000, 10, 0)});
    gCurrentTime = 10000;
    // A shift of 500 moves the start back to 9500, so at 10000 the morph is halfway: xmod 5 of 10.
    ScanAnimationForBoneTimelines(m_, a, 500);
    EXPECT_EQ(m_->timelines[1].start, 9500ul);
    UpdateModelBones(m_, gCurrentTime);
    EXPECT_FLOAT_EQ(m_->bones[1].xmod, 5.0f);
}

TEST_F(Animation, TimeShiftBeforeTheClockStartStartsAtZero) {
    kvnanim* a = MakeAnim({Instr(kAnimMorph, 1, 0, 1000, 10, 0)});
    gCurrentTime = 100;
    // 100 minus 500 would fall below zero, so the start clamps to 0, and at 100 the morph is a
    // tenth done: xmod 1.
    ScanAnimationForBoneTimelines(m_, a, 500);
    EXPECT_EQ(m_->timelines[1].start, 0ul);
    UpdateModelBones(m_, 100);
    EXPECT_FLOAT_EQ(m_->bones[1].xmod, 1.0f);
}

TEST_F(Animation, NegativeTimeShiftUsesTheRememberedSlot) {
    kvnanim* a = MakeAnim({Instr(kAnimMorph, 1, 0, 1000, 10, 0)});
    m_->timelines[1].timeOffset[1] = 4000;  // "pushAnim 2" at 4000
    gCurrentTime = 4600;
    // The negative shift makes the start timeOffset[1] (4000) rather than gCurrentTime minus 2000
    // (2600).
    ScanAnimationForBoneTimelines(m_, a, -2000);
    EXPECT_EQ(m_->timelines[1].start, 4000ul);
    // Slots beyond the three are clamped rather than read out of bounds.
    ScanAnimationForBoneTimelines(m_, a, -9000);
    EXPECT_EQ(m_->timelines[1].start, m_->timelines[1].timeOffset[2]);
}

TEST_F(Animation, SetInThePastStillTakesEffect) {
    kvnanim* a = MakeAnim({Instr(kAnimSet, 2, 0, 100, 3, 30)});
    gCurrentTime = 1000;
    // The start falls before zero and clamps as in the test above, so the set's 0..100 window has
    // long passed at 1000, yet it still writes.
    ScanAnimationForBoneTimelines(m_, a, 5000);  // began long ago
    UpdateModelBones(m_, gCurrentTime);
    EXPECT_FLOAT_EQ(m_->bones[2].xmod, 3.0f);
    EXPECT_FLOAT_EQ(m_->bones[2].yang, 30.0f);
    // A set writes only at its first execution.
    m_->bones[2].xmod = 7;
    UpdateModelBones(m_, gCurrentTime + 10);
    EXPECT_FLOAT_EQ(m_->bones[2].xmod, 7.0f);
}

TEST_F(Animation, ZeroLengthMorphNeverRuns) {
    kvnanim* a = MakeAnim({Instr(kAnimMorph, 1, 500, 500, 9, 0)});
    gCurrentTime = 0;
    ScanAnimationForBoneTimelines(m_, a, 0);
    // No time inside the empty 500..500 window makes the morph write xmod.
    for (unsigned long t : {0ul, 499ul, 500ul, 501ul}) UpdateModelBones(m_, t);
    EXPECT_FLOAT_EQ(m_->bones[1].xmod, 0.0f);
}

TEST_F(Animation, LoopingRestartsByWholePeriods) {
    kvnanim* a = MakeAnim({Instr(kAnimMorph, 1, 0, 1000, 10, 0)}, 1);
    gCurrentTime = 2000;
    ScanAnimationForBoneTimelines(m_, a, 0);
    UpdateModelBones(m_, 2500);
    EXPECT_EQ(m_->timelines[1].instructions[0].numExecutions, 1u);
    // 3500 ms after the start is three whole 1000 ms periods, so the timeline and its instruction
    // move on by 3000 and the execution count resets.
    UpdateModelBones(m_, 2000 + 3500);
    const kvnbonetimeline& tl = m_->timelines[1];
    EXPECT_EQ(tl.start, 5000ul);
    EXPECT_EQ(tl.end, 6000ul);
    EXPECT_EQ(tl.instructions[0].startTime, 5000ul);
    EXPECT_EQ(tl.instructions[0].endTime, 6000ul);
    EXPECT_EQ(tl.instructions[0].numExecutions, 0u);
    // The next frame runs the morph afresh from the bone's current state.
    UpdateModelBones(m_, 5500);
    // 7.5 is halfway from the 5 left at 2500 towards the target 10.
    EXPECT_FLOAT_EQ(m_->bones[1].xmod, 7.5f);
}

TEST_F(Animation, LoopingWithoutAPeriodNeitherDividesNorSpins) {
    // Start and end are both 0, so a looping animation with duration 0 would otherwise have no
    // period to roll forward by.
    kvnanim* a = MakeAnim({Instr(kAnimSet, 1, 0, 0, 4, 0)}, 1);
    gCurrentTime = 1000;
    ScanAnimationForBoneTimelines(m_, a, 0);
    EXPECT_EQ(m_->timelines[1].duration, 0ul);
    UpdateModelBones(m_, 900000);
    EXPECT_FLOAT_EQ(m_->bones[1].xmod, 4.0f);
    // The start has not moved, even 899000 ms later.
    EXPECT_EQ(m_->timelines[1].start, 1000ul);
}

TEST_F(Animation, NewAnimationTakesOverOnlyTheBonesItNames) {
    kvnanim* legs = MakeAnim({Instr(kAnimMorph, 2, 0, 1000, 1, 0)});
    kvnanim* arms = MakeAnim({Instr(kAnimMorph, 1, 0, 1000, 1, 0), Instr(kAnimMorph, 1, 1000, 2000, 2, 0)});
    gCurrentTime = 0;
    ScanAnimationForBoneTimelines(m_, legs, 0);
    // arms names only bone 1, so bone 2 keeps legs' timeline.
    ScanAnimationForBoneTimelines(m_, arms, 0);
    EXPECT_EQ(m_->timelines[2].whichAnimation, legs);
    EXPECT_EQ(m_->timelines[1].whichAnimation, arms);
    EXPECT_EQ(m_->timelines[1].numInstructions, 2);
    // Restarting clears the animation's timelines first.
    gCurrentTime = 3000;
    // A restart at 3000 leaves 2 instructions, not 4, and re-anchors the start.
    ScanAnimationForBoneTimelines(m_, arms, 0);
    EXPECT_EQ(m_->timelines[1].numInstructions, 2);
    EXPECT_EQ(m_->timelines[1].start, 3000ul);
    EXPECT_EQ(m_->timelines[2].whichAnimation, legs);
}

// Posing follows B = T(p) Rz Ry Rx T(d) T(-p), children after parents.
TEST_F(Animation, BoneMatricesTurnChildrenWithTheirParents) {
    // Vertex 2 at (2, 0, 0) minus the pivot is (1, 0, 0). A right-handed Ry(90) gives (0, 0, -1),
    // and adding the pivot back gives (1, 0, -1).
    m_->bones[1].yang = 90;  // arm turns about its pivot (1, 0, 0)
    PrepareModelDrawData(m_);
    // Vertex 2 (2, 0, 0) on the hand follows the arm: (1, 0, -1).
    EXPECT_NEAR(m_->tva[6], 1.0f, 1e-5);
    EXPECT_NEAR(m_->tva[8], -1.0f, 1e-5);
    // Vertex 3 on the root does not move; the UV-fix slot copies vertex 0.
    EXPECT_FLOAT_EQ(m_->tva[10], 1.0f);
    EXPECT_FLOAT_EQ(m_->tva[12], m_->tva[0]);
}

TEST_F(Animation, RotationOrderIsZThenYThenXFromTheLeft) {
    // Vertex 2 hangs on the hand, pivot (2, 0, 0); v - p + d = (0, 0, 1).
    kvnbone& hand = m_->bones[2];
    hand.xang = 90;
    hand.zang = 90;
    hand.zmod = 1;
    // The matrix chain acts right to left, so Rx turns the offset first and Rz second. The pivot
    // (2, 0, 0) then takes (1, 0, 0) to (3, 0, 0).
    PrepareModelDrawData(m_);
    // Rx(90) (0, 0, 1) = (0, -1, 0); then Rz(90) gives (1, 0, 0).
    EXPECT_NEAR(m_->tva[6], 3.0f, 1e-5);
    EXPECT_NEAR(m_->tva[7], 0.0f, 1e-5);
    EXPECT_NEAR(m_->tva[8], 0.0f, 1e-5);
}

TEST_F(Animation, NormalsTurnOnlyWhenAskedTo) {
    // Ry(180) negates the x and z of every normal on the root bone, so transformed z is the
    // negated rest z.
    m_->bones[0].yang = 180;
    PrepareModelDrawData(m_);
    EXPECT_NEAR(m_->tvertexNormals[2], -m_->vertexNormals[2], 1e-5);
    m_->transformNormals = 0;
    PrepareModelDrawData(m_);
    EXPECT_NEAR(m_->tvertexNormals[2], m_->vertexNormals[2], 1e-5);
}

TEST_F(Animation, PosingPlacesTheBoxesInTheWorld) {
    // The object is placed at (10, 0, 0) with a heading of 90.
    PoseObjectModel2(m_, 10, 0, 0, 0, 90, 0, 0);
    // Ry(90) takes (x, y, z) to (z, y, -x): x 0..2 becomes z -2..0.
    EXPECT_NEAR(m_->newBoxMin.x, 10.0f, 1e-5);
    EXPECT_NEAR(m_->newBoxMax.x, 10.0f, 1e-5);
    EXPECT_NEAR(m_->newBoxMin.z, -2.0f, 1e-5);
    EXPECT_NEAR(m_->newBoxMax.y, 1.0f, 1e-5);
    EXPECT_NEAR(m_->bones[2].tpos.z, -2.0f, 1e-5);
    // oldBox holds the box from the previous pose, which here is the rest box.
    EXPECT_FLOAT_EQ(m_->oldBoxMax.x, 2.0f);  // the rest box came before
    EXPECT_FLOAT_EQ(m_->bigBox[4].z, m_->newBoxMin.z);
    // Face 1 is corners 4, 5, 7.
    EXPECT_FLOAT_EQ(m_->planes[1][1].y, m_->bigBox[5].y);
    // After this second pose, oldBox holds the box from the pose at x 10.
    PoseObjectModel2(m_, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_NEAR(m_->oldBoxMin.x, 10.0f, 1e-5);
}

namespace {
// Rotations about one axis by degrees, right-handed, in double precision.
struct Point3 {
    // Double precision keeps the reference values well inside the 1e-4 tolerance used below.
    double x, y, z;
};
// Each helper converts degrees to radians and applies the standard right-handed rotation matrix
// about its axis.
Point3 TurnX(Point3 p, double deg) {
    const double r = deg * std::numbers::pi / 180.0, c = std::cos(r), s = std::sin(r);
    return {p.x, p.y * c - p.z * s, p.y * s + p.z * c};
}
Point3 TurnY(Point3 p, double deg) {
    const double r = deg * std::numbers::pi / 180.0, c = std::cos(r), s = std::sin(r);
    return {p.x * c + p.z * s, p.y, -p.x * s + p.z * c};
}
Point3 TurnZ(Point3 p, double deg) {
    const double r = deg * std::numbers::pi / 180.0, c = std::cos(r), s = std::sin(r);
    return {p.x * c - p.y * s, p.x * s + p.y * c, p.z};
}
}  // namespace

TEST_F(Animation, ObjectTurnsAboutXThenZThenYBeforeItIsPlaced) {
    // The rest model's bone boxes reach the points (0, 0, 0), (0, 1, 0),
    // (1, 0, 0) and (2, 0, 0); the hand's box is the single point (2, 0, 0).
    const Point3 rest[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {2, 0, 0}};
    const Point3 at = {10, -2, 5};
    const struct {
        float xa, ya, za;
    } poses[] = {
        {0, 90, 45},    // heading and roll
        {30, 120, 0},   // pitch and heading
        {60, 0, -45},   // pitch and roll
        {20, -70, 35},  // all three
        {150, 200, -100},
    };
    for (const auto& p : poses) {
        // The engine is expected to turn each rest point about X, then Z, then Y, and then add the
        // position, as the reference chain below does.
        PoseObjectModel2(m_, (float)at.x, (float)at.y, (float)at.z, p.xa, p.ya, p.za, 0);
        // The ±1e9 seeds let the first turned point set both the minimum and the maximum.
        Point3 mn = {1e9, 1e9, 1e9}, mx = {-1e9, -1e9, -1e9};
        Point3 hand{};
        for (const Point3& r : rest) {
            Point3 w = TurnY(TurnZ(TurnX(r, p.xa), p.za), p.ya);
            w = {w.x + at.x, w.y + at.y, w.z + at.z};
            mn = {std::min(mn.x, w.x), std::min(mn.y, w.y), std::min(mn.z, w.z)};
            mx = {std::max(mx.x, w.x), std::max(mx.y, w.y), std::max(mx.z, w.z)};
            hand = w;  // the last rest point is the hand's
        }
        SCOPED_TRACE(testing::Message() << "pose " << p.xa << ", " << p.ya << ", " << p.za);
        // The hand's box is a single point, so any of its corners, here corner 6, must equal the
        // turned hand point.
        const vector_type& corner = m_->bones[2].tbox[6];
        EXPECT_NEAR(corner.x, hand.x, 1e-4);
        EXPECT_NEAR(corner.y, hand.y, 1e-4);
        EXPECT_NEAR(corner.z, hand.z, 1e-4);
        // The collision box is the box around the turned bone boxes.
        EXPECT_NEAR(m_->newBoxMin.x, mn.x, 1e-4);
        EXPECT_NEAR(m_->newBoxMin.y, mn.y, 1e-4);
        EXPECT_NEAR(m_->newBoxMin.z, mn.z, 1e-4);
        EXPECT_NEAR(m_->newBoxMax.x, mx.x, 1e-4);
        EXPECT_NEAR(m_->newBoxMax.y, mx.y, 1e-4);
        EXPECT_NEAR(m_->newBoxMax.z, mx.z, 1e-4);
    }
}

TEST_F(Animation, BoneCodesAreHandedOutLowestFirst) {
    // Codes are handed out as four-digit strings from "0000" upward.
    EXPECT_STREQ(FindFreeBoneCodeAndAddToList("hip")->fourchars, "0000");
    EXPECT_STREQ(FindFreeBoneCodeAndAddToList("knee")->fourchars, "0001");
    EXPECT_STREQ(FindFreeBoneCodeAndAddToList("foot")->fourchars, "0002");
    // Asking again for a known name returns its existing code and adds no assignment.
    EXPECT_STREQ(FindFreeBoneCodeAndAddToList("knee")->fourchars, "0001");
    EXPECT_EQ(gNumAssignments, 3);
    DeleteBone("0001");
    // Deleting a code that was never handed out leaves the count alone.
    DeleteBone("7777");
    EXPECT_EQ(gNumAssignments, 2);
    EXPECT_STREQ(GetFourCharCodeFromBoneName("foot"), "0002");
    EXPECT_STREQ(GetFourCharCodeFromBoneName("knee"), "None");
    // The freed "0001" is the lowest free code, so it is reused.
    EXPECT_STREQ(FindFreeBoneCodeAndAddToList("toe")->fourchars, "0001");
}

}  // namespace
