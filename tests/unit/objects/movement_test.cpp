// Vector and angle helpers, walking and free movement, the per-frame bone
// update, depth sorting and model scaling.
#include <cmath>
#include <string>
#include <vector>

#include "model_fixture.h"

using kvetest::Console;
using kvetest::DataPath;

namespace {

class Movement : public kvetest::ModelTest {
protected:
    // The base SetUp runs first, and routePath is then pointed at the test data's models folder,
    // so the steps that follow see this value.
    void SetUp() override {
        kvetest::ModelTest::SetUp();
        KVE_CopyString(routePath, (std::string(KVE_TEST_DATA_DIR) + "/models/").c_str());
    }
};

TEST(VectorHelpers, GetCorrectDegreeFoldsIntoHalfTurns) {
    // Angles fold by whole turns into -180..180, and both ends stay as given: 540 − 360 = 180,
    // −190 + 360 = 170, and −180 stays −180.
    const std::vector<std::pair<float, float>> cases = {
        {540, 180}, {-190, 170}, {180, 180}, {-180, -180}, {0, 0}, {361, 1}, {-720, 0}, {90, 90}};
    for (auto [in, out] : cases) EXPECT_FLOAT_EQ(GetCorrectDegree(in), out) << in;
}

TEST(VectorHelpers, NormalizeLeavesTheZeroVectorZero) {
    vector_type v{3, 0, 4};
    // (3, 0, 4) has length 5, giving (0.6, 0, 0.8).
    Normalize(&v);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    vector_type z{0, 0, 0};
    // The zero vector has no direction; it must stay all zeros rather than be divided by its zero
    // length.
    Normalize(&z);
    EXPECT_EQ(z.x, 0.0f);
    EXPECT_EQ(z.y, 0.0f);
    EXPECT_EQ(z.z, 0.0f);
    // Three points on one line span no plane, so the normal has no y part.
    vector_type n = GetNormalOfTrig({0, 0, 0}, {1, 0, 0}, {2, 0, 0});
    EXPECT_EQ(n.y, 0.0f);
    // Corners ordered +x and then +y give the +z normal.
    n = GetNormalOfTrig({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    EXPECT_FLOAT_EQ(n.z, 1.0f);
    EXPECT_FLOAT_EQ(vectorDistance({1, 2, 3}, {1, 2, 5}), 2.0f);
    EXPECT_FLOAT_EQ(squareOf(-3), 9.0f);
}

TEST(VectorHelpers, RotateVectorByItsThreePlaneRotations) {
    struct Case {
        vector_type pt, center;
        float xang, yang, zang;
        vector_type expected;
    };
    const std::vector<Case> cases = {
        {{0, 0, 1}, {0, 0, 0}, 0, 90, 0, {1, 0, 0}},     // about y: +z to +x
        {{1, 0, 0}, {0, 0, 0}, 0, 90, 0, {0, 0, -1}},
        {{0, 0, 1}, {0, 0, 0}, 90, 0, 0, {0, -1, 0}},    // about x
        {{1, 0, 0}, {0, 0, 0}, 0, 0, 90, {0, 1, 0}},     // about z
        {{-1, 0, 0}, {0, 0, 0}, 0, 0, 90, {0, -1, 0}},   // x < 0 takes pi - phi
        {{2, 0, 1}, {1, 0, 0}, 0, 90, 0, {2, 0, -1}},    // about a centre
        {{5, 5, 5}, {5, 5, 5}, 30, 40, 50, {5, 5, 5}},   // the centre itself
        {{0, 0, 1}, {0, 0, 0}, 90, 90, 0, {0, -1, 0}},   // y after x: nothing left in (x, z)
    };
    for (const Case& c : cases) {
        vector_type r = RotateVector(c.pt, c.center, c.xang, c.yang, c.zang);
        // The tolerance of 1e-5 absorbs the rounding of sin and cos at 90 degrees, which are not
        // exact in float.
        EXPECT_NEAR(r.x, c.expected.x, 1e-5);
        EXPECT_NEAR(r.y, c.expected.y, 1e-5);
        EXPECT_NEAR(r.z, c.expected.z, 1e-5);
    }
}

TEST_F(Movement, PlayerWalksAlongItsHeading) {
    playerPos = {0, 0, 0};
    viewangle = 0;
    // At viewangle 0 the player walks toward -z, and the call reports 1.
    EXPECT_EQ(GoForward(nullptr, 1), 1);
    EXPECT_NEAR(playerPos.z, -1.0f, 1e-5);
    EXPECT_NEAR(playerPos.x, 0.0f, 1e-5);
    // At 90 degrees the step goes to +x and keeps the earlier z.
    viewangle = 90;
    GoForward(nullptr, 1);
    EXPECT_NEAR(playerPos.x, 1.0f, 1e-5);
    EXPECT_NEAR(playerPos.z, -1.0f, 1e-5);
    // The player's box follows: x and z within 0.25 of the player, y 0 to 1.3.
    for (const auto& face : playerBox)
        for (const vector_type& p : face) {
            EXPECT_LE(std::fabs(p.x - playerPos.x), 0.25f + 1e-5f);
            EXPECT_GE(p.y, 0.0f);
            EXPECT_LE(p.y, 1.3f + 1e-5f);
        }
}

TEST_F(Movement, ObjectsWalkAlongTheirFacing) {
    human_being* h = AddHuman2("robot.wtf");
    ASSERT_NE(h, nullptr) << Console();
    // Objects at yang 0 step toward +z, the opposite of the player at viewangle 0.
    EXPECT_EQ(HumanGoForward(h, 1), 1);
    EXPECT_NEAR(h->zpos, 1.0f, 1e-5);
    EXPECT_NEAR(h->xpos, 0.0f, 1e-5);
    h->yang = 90;
    HumanGoForward(h, 1);
    EXPECT_NEAR(h->xpos, 1.0f, 1e-5);
    // GoForward moves only the player.
    EXPECT_EQ(GoForward(h, 5), 1);
    EXPECT_NEAR(h->xpos, 1.0f, 1e-5);
}

TEST_F(Movement, SpaceGoMovesInThreeDimensionsAndCarriesTheBox) {
    human_being* h = AddHuman2("robot.wtf");
    ASSERT_NE(h, nullptr);
    // Posing first fills newBoxMin, the value SpaceGo has to shift along with the object.
    PoseObjectModel2(h->mdl, 0, 0, 0, 0, 0, 0, 0);
    const vector_type minBefore = h->mdl->newBoxMin;
    SpaceGo(h, vector_type{0, 2, 0}, 0);
    EXPECT_NEAR(h->ypos, 2.0f, 1e-5);
    EXPECT_NEAR(h->mdl->newBoxMin.y, minBefore.y + 2.0f, 1e-5);
    SpaceGo(h, vector_type{0, 0, 1}, 0);  // forward at yang 0 is +z
    EXPECT_NEAR(h->zpos, 1.0f, 1e-5);
    playerPos = {0, 0, 0};
    viewangle = 0;
    updownangle = 0;
    // With no object SpaceGo moves the player, whose forward direction at all angles 0 is -z.
    SpaceGo(nullptr, vector_type{0, 0, 1}, 0);
    EXPECT_NEAR(playerPos.z, -1.0f, 1e-5);
}

TEST_F(Movement, ObjectUpdateAdvancesEveryModelsBones) {
    human_being* h = AddHuman2("robot.wtf");
    ASSERT_NE(h, nullptr);
    kvnmdl* m = h->mdl;
    // A single morph turns bone 0 to yang 90 over times 0 to 1000.
    kvnaniminstr in{};
    in.instructionType = kAnimMorph;
    in.boneNumber = 0;
    in.endTime = 1000;
    in.yang = 90;
    kvnanim anim{};
    anim.instructions = &in;
    anim.numInstructions = 1;
    gCurrentTime = 0;
    ScanAnimationForBoneTimelines(m, &anim, 0);
    gCurrentTime = 500;
    // Halfway, at time 500, the per-frame update sets the angle halfway, to 45.
    objects_idle();
    EXPECT_FLOAT_EQ(m->bones[0].yang, 45.0f);
    // The timeline points at the stack-local anim; clearing it keeps later code from reaching that
    // anim after the test returns.
    m->timelines[0].whichAnimation = nullptr;
}

TEST_F(Movement, SortingPutsFarObjectsFirstAndKeepsTies) {
    std::vector<human_being*> made;
    for (int i = 0; i < 4; ++i) made.push_back(AddHuman2("robot.wtf"));
    // Distances from the player at the origin are about 5, 20, 5 and 10, so the far-to-near order
    // is 1, then 3, then the tie 0, 2 in list order.
    const float z[4] = {-5, -20, -5, -10};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(made[i], nullptr);
        PoseObjectModel2(made[i]->mdl, 0, 0, z[i], 0, 0, 0, 0);
    }
    playerPos = {0, 0, 0};
    SortHumansForBlending();
    std::vector<human_being*> order;
    for (human_being* h = baseHuman->next; h; h = h->next) order.push_back(h);
    EXPECT_EQ(order, (std::vector<human_being*>{made[1], made[3], made[0], made[2]}));
    // number is rewritten to each object's position in the sorted list.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(order[i]->number, i);
    EXPECT_GT(made[1]->tempFloat, made[3]->tempFloat);
    // Sorting the list that is in order already (the usual frame) leaves
    // it, its numbers and every record's predecessor as they are.
    for (int pass = 0; pass < 2; ++pass) {
        // Spoiling the numbers proves that the sort rewrites them even when no record moves.
        for (human_being* h : order) h->number = -1;
        SortHumansForBlending();
        std::vector<human_being*> again;
        human_being* before = baseHuman;
        for (human_being* h = baseHuman->next; h; h = h->next) {
            EXPECT_EQ(h->number, static_cast<int>(again.size()));
            EXPECT_EQ(h->listPrev, before);
            before = h;
            again.push_back(h);
        }
        EXPECT_EQ(again, order);
    }
    // HUD objects measure from the origin, not from the eye.
    playerPos = {0, 0, -20};
    made[1]->HUD = 1;
    SortHumansForBlending();
    // Measured from the origin, the object at z -20 is farthest again; its distance is built from
    // the squares of 0.5, 1 and 20.
    EXPECT_EQ(baseHuman->next, made[1]);
    EXPECT_NEAR(made[1]->tempFloat, std::sqrt(0.25f + 1.0f + 400.0f), 1e-3);
}

TEST_F(Movement, ScalingToAHeightKeepsWidthAndDepth) {
    human_being* h = AddHuman2("robot.wtf");
    ASSERT_NE(h, nullptr);
    // robot.wtf spans x 0..1 and y 0..2.
    PoseObjectModel2(h->mdl, 3, 0, 0, 0, 0, 0, 0);
    // A last argument of 1 asks for a size: a height of 4 from 2 doubles y, and zeros leave x and
    // z alone.
    ScaleModelTo(h, 0, 4, 0, 1);
    EXPECT_FLOAT_EQ(h->mdl->sizes.y, 4.0f);
    EXPECT_FLOAT_EQ(h->mdl->sizes.x, 1.0f);
    EXPECT_FLOAT_EQ(h->mdl->scalars.y, 2.0f);
    EXPECT_FLOAT_EQ(h->mdl->scalars.x, 1.0f);
    ScaleModelTo(h, 2, 1, 3, 0);  // factors
    EXPECT_FLOAT_EQ(h->mdl->sizes.x, 2.0f);
    // va[3 * 2 + 1] is vertex 2's y, which is 4 after the first call's doubling and the second
    // call's y factor of 1.
    EXPECT_FLOAT_EQ(h->mdl->va[3 * 2 + 1], 4.0f);
    // With no object the call must simply return.
    ScaleModelTo(nullptr, 1, 1, 1, 0);
}

}  // namespace
