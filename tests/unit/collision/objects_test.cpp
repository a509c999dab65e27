// Cylinders of movers, the moving-sphere test and the fall steps.
#include <cmath>

#include "collision_fixture.h"

using namespace colltest;

namespace {

class ObjectCollisionTest : public CollisionTest {};

TEST_F(ObjectCollisionTest, CylindersMeetDuringAMove) {
    vector_type I{0, 0, 0};
    float t = -1;
    ASSERT_EQ(CollisionOfTwoCylinders(V(10, 0, 0), V(0, 0, 0), 1, 1, V(5, 0, 0), 1, 1, &I, &t), 1);
    EXPECT_FLOAT_EQ(t, 0.3f);
    EXPECT_FLOAT_EQ(I.x, 4.0f);
    EXPECT_FLOAT_EQ(I.y, 0.0f);
    // Passing beside: no contact.
    EXPECT_EQ(CollisionOfTwoCylinders(V(10, 0, 0), V(0, 0, 0), 1, 1, V(5, 0, 2.5f), 1, 1, &I, &t), 0);
}

TEST_F(ObjectCollisionTest, VerticalGapOfExactlyBothHalfHeightsStillTouches) {
    vector_type I;
    float t;
    EXPECT_EQ(CollisionOfTwoCylinders(V(10, 0, 0), V(0, 0, 0), 1, 1, V(5, 2, 0), 1, 1, &I, &t), 1);
    EXPECT_EQ(CollisionOfTwoCylinders(V(10, 0, 0), V(0, 0, 0), 1, 1, V(5, 2.01f, 0), 1, 1, &I, &t), 0);
}

TEST_F(ObjectCollisionTest, OverlappingCylindersCollideOnlyWithInnerCollision) {
    vector_type I{0, 0, 0};
    float t = -1;
    // Inside each other horizontally, moving down onto the other.
    const vector_type move = V(0, -0.5f, 0), start = V(0, 0, 0), other = V(0.5f, 0, 0);
    gDoInnerCollision = 0;
    EXPECT_EQ(CollisionOfTwoCylinders(move, start, 1, 1, other, 1, 1, &I, &t), 0);
    EXPECT_EQ(CollisionOfTwoCylinders(V(3, 0, 0), start, 1, 1, other, 1, 1, &I, &t), 0);
    gDoInnerCollision = 1;
    ASSERT_EQ(CollisionOfTwoCylinders(move, start, 1, 1, other, 1, 1, &I, &t), 1);
    EXPECT_FLOAT_EQ(t, 0.0f);
    EXPECT_FLOAT_EQ(I.y, 2.0001f);  // standing on top
    // Far apart vertically: nothing even with inner collision.
    EXPECT_EQ(CollisionOfTwoCylinders(move, V(0, 5, 0), 1, 1, other, 1, 1, &I, &t), 0);
}

TEST_F(ObjectCollisionTest, StuckObjectCanWalkOutOfAnother) {
    human_being* a = AddObject(V(0, 0, 0), V(0.5f, 1, 0.5f), 0.5f, 1.0f);
    AddObject(V(0.3f, 0, 0), V(0.5f, 1, 0.5f), 0.5f, 1.0f);
    CollisionPacket p{};
    collideAndSlide(a, V(-2, 0, 0), V(0, 0, 0), &p);
    EXPECT_FLOAT_EQ(a->xpos, -2.0f);
}

TEST_F(ObjectCollisionTest, SphereFallingOntoAFloorTriangle) {
    AddFloor(0.0f, 10.0f);
    GenerateLevelFromMesh();
    human_being* h = AddObject(V(1, 2, 1), V(0.5f, 0.5f, 0.5f), 0.5f, 0.5f);
    vector_type toContact, at, slide;
    ASSERT_EQ(StandardObjectCollision(h, V(0, -3, 0), &toContact, &at, &slide), 1);
    EXPECT_NEAR(at.x, 1.0f, 1e-6f);
    EXPECT_NEAR(at.y, 0.0f, 1e-6f);
    EXPECT_NEAR(toContact.y, -(1.5f + 0.00001f), 1e-6f);
    EXPECT_NEAR(toContact.x, 0.0f, 1e-6f);
    EXPECT_NEAR(gCollisionNormal.y, 1.0f, 1e-6f);
    // The move slid onto the floor keeps nothing but a hair above it.
    EXPECT_NEAR(slide.x, 0.0f, 1e-6f);
    EXPECT_NEAR(slide.y, 0.000001f, 1e-7f);
    // Moving up, or stopping short of the floor: no contact.
    EXPECT_EQ(StandardObjectCollision(h, V(0, 3, 0), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(StandardObjectCollision(h, V(0, -1.4f, 0), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(StandardObjectCollision(h, V(0, 0, 0), nullptr, nullptr, nullptr), 0);
}

TEST_F(ObjectCollisionTest, SphereMeetsMeshEdgesAndVerticesWithoutTriangles) {
    mesh_vert* a = NewEmptyMeshVert(V(-5, 0, 0));
    AppendMeshVerts(a);
    mesh_vert* b = NewEmptyMeshVert(V(5, 0, 0));
    AppendMeshVerts(b);
    AppendMeshEdges(NewMeshEdge(a, b));
    human_being* h = AddObject(V(1, 2, 0), V(0.5f, 0.5f, 0.5f), 0.5f, 0.5f);
    vector_type toContact, at;
    ASSERT_EQ(StandardObjectCollision(h, V(0, -1.8f, 0), &toContact, &at, nullptr), 1);
    EXPECT_NEAR(at.x, 1.0f, 1e-6f);
    EXPECT_NEAR(at.y, 0.0f, 1e-6f);
    // A lone vertex, beyond the end of the edge.
    ASSERT_EQ(StandardObjectCollision(AddObject(V(5.2f, 2, 0), V(1, 1, 1), 0.5f, 0.5f), V(0, -1.8f, 0), nullptr,
                                      &at, nullptr),
              1);
    EXPECT_FLOAT_EQ(at.x, 5.0f);
}

TEST_F(ObjectCollisionTest, SphereEntersAnotherObjectsSphere) {
    human_being* mover = AddObject(V(0, 0, 0), V(1, 1, 1), 1, 1);
    human_being* other = AddObject(V(0, 0, 5), V(1, 1, 1), 1, 1);
    gHitPerson = nullptr;
    vector_type at;
    ASSERT_EQ(StandardObjectCollision(mover, V(0, 0, 4), nullptr, &at, nullptr), 1);
    EXPECT_EQ(gHitPerson, other);
    EXPECT_FLOAT_EQ(at.z, 4.0f);
    // Already touching at the start: no contact, so it can move away.
    other->zpos = 1.9f;
    EXPECT_EQ(StandardObjectCollision(mover, V(0, 0, 0.05f), nullptr, &at, nullptr), 0);
    // Objects of type 2 are passed by.
    other->zpos = 5;
    other->objectType = 2;
    EXPECT_EQ(StandardObjectCollision(mover, V(0, 0, 4), nullptr, &at, nullptr), 0);
}

TEST_F(ObjectCollisionTest, ObjectSphereMeetsThePlayer) {
    playerPos = V(0, -1, 5);  // sphere centre (0, 0, 5), radius 0.6
    human_being* mover = AddObject(V(0, 0, 0), V(1, 1, 1), 1, 1);
    gHitPerson = mover;
    ASSERT_EQ(StandardObjectCollision(mover, V(0, 0, 4), nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(gHitPerson, nullptr);
}

TEST_F(ObjectCollisionTest, FallingObjectMovesByTheFallDistanceUntilItLands) {
    AddFloor(0.0f, 10.0f);
    GenerateLevelFromMesh();
    human_being* h = AddObject(V(0, 5, 0), V(0.5f, 0.5f, 0.5f), 0.5f, 0.5f);
    h->fall = 1.0f;
    h->fallStartTime = 1000;
    gCurrentTime = 1500;
    ObjectFallStep(h);
    // Half a second: 0.25 * 4.905 * 0.625.
    EXPECT_NEAR(h->ypos, 5.0f - 0.25f * 4.905f * 0.625f, 1e-5f);
    EXPECT_GT(h->fall, 0.0f);

    // Two seconds in: the fall distance reaches the floor; the object stops
    // just above it and the fall ends.
    gCurrentTime = 3000;
    const float before = h->ypos;
    ObjectFallStep(h);
    EXPECT_EQ(h->fall, 0.0f);
    const float expected = before - (before - 0.5f + 0.00001f) / 1.01f;
    EXPECT_NEAR(h->ypos, expected, 1e-4f);
    EXPECT_GT(h->ypos, 0.5f);

    // A landed object stays put.
    const float landed = h->ypos;
    gCurrentTime = 9000;
    ObjectFallStep(h);
    EXPECT_FLOAT_EQ(h->ypos, landed);
}

TEST_F(ObjectCollisionTest, PlayerFallsOnlyWhileNotJumping) {
    AddFloor(0.0f, 10.0f);
    GenerateLevelFromMesh();
    playerPos = V(0, 3, 0);
    fall = 1.0f;
    fallStartTime = 0;
    gCurrentTime = 500;
    jump = 0.5f;
    PlayerFallStep();
    EXPECT_FLOAT_EQ(playerPos.y, 3.0f);
    jump = 0.0f;
    PlayerFallStep();
    EXPECT_NEAR(playerPos.y, 3.0f - 0.25f * 4.905f * 0.625f, 1e-5f);
    gCurrentTime = 5000;
    PlayerFallStep();
    EXPECT_EQ(fall, 0.0f);
    // The player's sphere (centre 1.0 above the feet, radius 0.6) rests on the floor.
    EXPECT_GT(playerPos.y, -0.4f);
    EXPECT_NEAR(playerPos.y, -0.4f, 0.05f);
}

TEST_F(ObjectCollisionTest, FallStepsRunFromThePerFrameUpdate) {
    AddFloor(0.0f, 10.0f);
    GenerateLevelFromMesh();
    human_being* h = AddObject(V(0, 5, 0), V(0.5f, 0.5f, 0.5f), 0.5f, 0.5f);
    h->fall = 1.0f;
    gCurrentTime = 500;
    objects_idle();
    EXPECT_LT(h->ypos, 5.0f);
    playerPos = V(3, 3, 3);
    fall = 1.0f;
    player_idle();
    EXPECT_LT(playerPos.y, 3.0f);
}

}  // namespace
