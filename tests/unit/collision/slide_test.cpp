// Ellipsoid collide-and-slide: contacts with faces, edges and vertices,
// sliding, the gravity pass, and the small helpers it is built from.
#include <cmath>

#include "collision_fixture.h"

using namespace colltest;

namespace {

class SlideTest : public CollisionTest {
protected:
    // A mover with unit radii, so ellipsoid space equals world space.
    human_being* UnitMover(vector_type pos) { return AddObject(pos, V(1, 1, 1), 0.0f, 1.0f); }

    // A packet set up for one pass in ellipsoid space with unit radii.
    static CollisionPacket Pass(vector_type base, vector_type vel) {
        CollisionPacket p{};
        p.eRadius = V(1, 1, 1);
        p.basePoint = base;
        p.velocity = vel;
        p.normalizedVelocity = vel;
        Normalize(&p.normalizedVelocity);
        return p;
    }
};

TEST_F(SlideTest, MoveThatTouchesNothingEndsAtStartPlusMoveThenFalls) {
    AddFloor(-100.0f, 5.0f);
    GenerateLevelFromMesh();
    human_being* h = UnitMover(V(0, 0, 0));
    CollisionPacket p{};
    collideAndSlide(h, V(1, 0, 2), V(0, -0.5f, 0), &p);
    EXPECT_FLOAT_EQ(h->xpos, 1.0f);
    EXPECT_FLOAT_EQ(h->ypos, -0.5f);
    EXPECT_FLOAT_EQ(h->zpos, 2.0f);
}

TEST_F(SlideTest, SphereSlidingAlongWallKeepsItsTangentialMotion) {
    AddWallFacingMinusX(2.0f, 10.0f);
    GenerateLevelFromMesh();
    human_being* h = UnitMover(V(0, 0, 0));
    CollisionPacket p{};
    collideAndSlide(h, V(3, 0, 1), V(0, 0, 0), &p);
    // Stopped at the wall (centre one radius in front of it) ...
    EXPECT_LE(h->xpos, 1.0f);
    EXPECT_NEAR(h->xpos, 1.0f, 1e-3f);
    // ... while the motion along the wall is kept.
    EXPECT_NEAR(h->zpos, 1.0f, 1e-3f);
    EXPECT_NEAR(h->ypos, 0.0f, 1e-5f);
}

TEST_F(SlideTest, WithoutSlidingAMoveIntoAWallStopsThere) {
    AddWallFacingMinusX(2.0f, 10.0f);
    GenerateLevelFromMesh();
    gDoCollisionSliding = 0;
    human_being* h = UnitMover(V(0, 0, 0));
    CollisionPacket p{};
    collideAndSlide(h, V(3, 0, 1), V(0, 0, 0), &p);
    // The contact lies a third of the way along; the mover stops
    // veryCloseDistance short of it along the move.
    const float len = std::sqrt(10.0f);
    const float travelled = len / 3.0f - kVeryCloseDistance;
    EXPECT_NEAR(h->xpos, 3.0f * travelled / len, 1e-5f);
    EXPECT_NEAR(h->zpos, 1.0f * travelled / len, 1e-5f);
}

TEST_F(SlideTest, GravityPassStopsOnFloorVeryCloseDistanceShort) {
    AddFloor(0.0f, 10.0f);
    GenerateLevelFromMesh();
    human_being* h = UnitMover(V(0, 3, 0));
    CollisionPacket p{};
    collideAndSlide(h, V(0, 0, 0), V(0, -5, 0), &p);
    EXPECT_NEAR(h->ypos, 1.0f + kVeryCloseDistance, 2e-6f);
    EXPECT_EQ(gGravityCheck, 0);
}

TEST_F(SlideTest, PlayerNeverSinksThroughFloorOverManyFrames) {
    AddFloor(0.0f, 50.0f);
    GenerateLevelFromMesh();
    playerPos = V(0.3f, 2.0f, -0.7f);
    // Walking around while gravity pulls every frame.
    for (int frame = 0; frame < 2000; ++frame) {
        CollisionPacket p{};
        const float a = frame * 0.01f;
        collideAndSlide(nullptr, V(0.05f * std::cos(a), 0, 0.05f * std::sin(a)), V(0, -0.2f, 0), &p);
        ASSERT_GE(playerPos.y, 0.0f) << "frame " << frame;
    }
    // Resting on it: the ellipsoid centre stays veryCloseDistance (in
    // ellipsoid units) above one radius.
    EXPECT_NEAR(playerPos.y, kVeryCloseDistance * gPlayerDimensions.y, 1e-5f);
}

TEST_F(SlideTest, EllipsoidRadiiScaleTheContactDistance) {
    AddWallFacingMinusX(2.0f, 10.0f);
    GenerateLevelFromMesh();
    gDoCollisionSliding = 0;
    human_being* h = AddObject(V(0, 0, 0), V(0.5f, 2.0f, 0.5f), 0.0f, 2.0f);
    CollisionPacket p{};
    collideAndSlide(h, V(5, 0, 0), V(0, 0, 0), &p);
    EXPECT_NEAR(h->xpos, 1.5f, 1e-4f);
}

TEST_F(SlideTest, BackFacingTriangleNeverStopsTheMover) {
    // Wall at x = 2 facing +x: the mover comes from behind it.
    AddQuad(V(2, -10, -10), V(2, 10, -10), V(2, 10, 10), V(2, -10, 10));
    GenerateLevelFromMesh();
    human_being* h = UnitMover(V(0, 0, 0));
    CollisionPacket p{};
    collideAndSlide(h, V(5, 0, 0), V(0, 0, 0), &p);
    EXPECT_FLOAT_EQ(h->xpos, 5.0f);
}

TEST_F(SlideTest, ParallelMoveTouchesOnlyInsideOneRadius) {
    // A large triangle in the plane y = 0 whose edges all lie far from the path.
    level_triangle* t = AddTriangle(V(-100, 0, -100), V(-100, 0, 100), V(100, 0, 0));
    struct Case {
        float height;
        bool touches;
    };
    // At exactly one radius the sphere does not touch; below it the sphere is
    // embedded, the face test is skipped, and only edges and vertices count,
    // which lie far away here.
    for (const Case& c : {Case{1.0f, false}, Case{0.99f, false}, Case{-0.99f, false}}) {
        CollisionPacket p = Pass(V(0, c.height, 0), V(5, 0, 0));
        checkTriangle(&p, t);
        EXPECT_EQ(p.foundCollision, c.touches ? 1 : 0) << c.height;
    }
    // Embedded near an edge: the edge sweep finds it.
    level_triangle* small = AddTriangle(V(3, 0, -5), V(3, 0, 5), V(8, 0, 0));
    CollisionPacket p = Pass(V(0, 0.5f, 0), V(5, 0, 0));
    checkTriangle(&p, small);
    ASSERT_EQ(p.foundCollision, 1);
    EXPECT_NEAR(p.intersectionPoint.x, 3.0f, 1e-5f);
}

TEST_F(SlideTest, NearerEdgeOrVertexContactBeatsFartherFace) {
    struct Case {
        const char* what;
        vector_type a, b, c;
        vector_type contact;
    };
    // The sphere moves along +x; a wall face at x = 5 would be met after 4
    // units, the edge or vertex at x = 3 after 2.
    const Case cases[] = {
        {"edge", V(3, 0, -5), V(3, 0, 5), V(8, 0, 0), V(3, 0, 0)},
        {"vertex", V(3, 0, 0), V(6, 0, -5), V(6, 0, 5), V(3, 0, 0)},
    };
    for (const Case& c : cases) {
        KVE_ResetAllState();
        InitObjectList();
        AddWallFacingMinusX(5.0f, 10.0f);
        AddTriangle(c.a, c.b, c.c);
        GenerateLevelFromMesh();
        CollisionPacket p = Pass(V(0, 0, 0), V(10, 0, 0));
        checkCollision(&p);
        ASSERT_EQ(p.foundCollision, 1) << c.what;
        EXPECT_NEAR(p.nearestDistance, 2.0, 1e-5) << c.what;
        EXPECT_NEAR(p.intersectionPoint.x, c.contact.x, 1e-5f) << c.what;
        EXPECT_NEAR(p.intersectionPoint.z, c.contact.z, 1e-5f) << c.what;
    }
}

TEST_F(SlideTest, FaceContactIsFoundAtTheFirstTouch) {
    AddWallFacingMinusX(5.0f, 10.0f);
    GenerateLevelFromMesh();
    CollisionPacket p = Pass(V(0, 0, 0), V(10, 0, 0));
    checkCollision(&p);
    ASSERT_EQ(p.foundCollision, 1);
    EXPECT_NEAR(p.nearestDistance, 4.0, 1e-5);
    EXPECT_NEAR(p.intersectionPoint.x, 5.0f, 1e-5f);
}

TEST_F(SlideTest, SlideChainIntoACornerStopsAndStaysInFront) {
    // Two walls meeting at a sharp angle; the mover is pushed into the wedge.
    AddWallFacingMinusX(3.0f, 10.0f);
    AddQuad(V(-10, -10, 3), V(-10, 10, 3), V(10, 10, 3), V(10, -10, 3));  // z = 3 facing -z
    GenerateLevelFromMesh();
    human_being* h = UnitMover(V(0, 0, 0));
    CollisionPacket p{};
    collideAndSlide(h, V(20, 0, 19), V(0, 0, 0), &p);
    EXPECT_LE(h->xpos, 2.0f);
    EXPECT_LE(h->zpos, 2.0f);
    EXPECT_NEAR(h->xpos, 2.0f, 1e-3f);
    EXPECT_NEAR(h->zpos, 2.0f, 1e-3f);
}

TEST_F(SlideTest, ChainMakesAtMostSixPasses) {
    AddWallFacingMinusX(3.0f, 10.0f);
    GenerateLevelFromMesh();
    CollisionPacket p{};
    p.eRadius = V(1, 1, 1);
    gMaxCollisionRecursionDepth = 5;
    collisionRecursionDepth = 6;  // past the last pass: nothing moves
    vector_type end = collideWithWorld(V(0, 0, 0), V(1, 0, 0), &p);
    EXPECT_FLOAT_EQ(end.x, 0.0f);
    collisionRecursionDepth = 5;  // the last pass still works
    end = collideWithWorld(V(0, 0, 0), V(1, 0, 0), &p);
    EXPECT_FLOAT_EQ(end.x, 1.0f);
}

TEST_F(SlideTest, GetLowestRootKeepsRootsStrictlyInsideTheRange) {
    struct Case {
        float a, b, c, maxR;
        int found;
        float root;
    };
    const Case cases[] = {
        {1, -3, 2, 5, 1, 1.0f},     // roots 1 and 2
        {1, -3, 2, 1, 0, 0.0f},     // roots 1 and 2: maxR is a strict bound
        {1, 1, -2, 5, 1, 1.0f},     // roots -2 and 1: the positive one
        {1, 0, 1, 5, 0, 0.0f},      // no real root
        {1, -1, 0, 5, 1, 1.0f},     // roots 0 and 1: 0 is not above 0
        {1, -5, 6, 2.5f, 1, 2.0f},  // roots 2 and 3
        {0, 1, 1, 5, 0, 0.0f},      // not a quadratic
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const Case& c = cases[i];
        float root = -1.0f;
        EXPECT_EQ(getLowestRoot(c.a, c.b, c.c, c.maxR, &root), c.found) << "case " << i;
        if (c.found) {
            EXPECT_FLOAT_EQ(root, c.root) << "case " << i;
        }
    }
}

TEST_F(SlideTest, PointInFaceCountsEdgesAndCornersAsInside) {
    struct Case {
        vector_type n;  // normal sign and dominant axis choose the projection
        vector_type a, b, c;
    };
    const Case cases[] = {
        {V(0, 1, 0), V(0, 0, 0), V(0, 0, 2), V(2, 0, 0)},
        {V(0, -1, 0), V(0, 0, 0), V(2, 0, 0), V(0, 0, 2)},
        {V(1, 0, 0), V(0, 0, 0), V(0, 2, 0), V(0, 0, 2)},
        {V(0, 0, -1), V(0, 0, 0), V(0, 2, 0), V(2, 0, 0)},
        {V(0, 1, 0), V(0, 0, 0), V(2, 0, 0), V(0, 0, 2)},
    };
    for (const Case& c : cases) {
        vector_type a = c.a, b = c.b, t = c.c, n = c.n;
        auto inside = [&](vector_type p) { return point_in_face(&p, &a, &b, &t, &n); };
        const vector_type mid{(b.x + t.x) / 2, (b.y + t.y) / 2, (b.z + t.z) / 2};
        const vector_type centre{(a.x + b.x + t.x) / 3, (a.y + b.y + t.y) / 3, (a.z + b.z + t.z) / 3};
        const vector_type beyond{mid.x * 1.2f, mid.y * 1.2f, mid.z * 1.2f};
        const vector_type behind{-b.x * 0.1f - t.x * 0.1f, -b.y * 0.1f - t.y * 0.1f, -b.z * 0.1f - t.z * 0.1f};
        EXPECT_EQ(inside(centre), 1);
        EXPECT_EQ(inside(a), 1);
        EXPECT_EQ(inside(b), 1);
        EXPECT_EQ(inside(mid), 1);
        EXPECT_EQ(inside(beyond), 0);
        EXPECT_EQ(inside(behind), 0);
    }
}

TEST_F(SlideTest, ObjectsStopAtEachOthersCylinders) {
    // The cylinders touch when the centres are 1.0 apart, whatever the
    // mover's ellipsoid: the contact distance is measured in the same space
    // as the move it cuts, so a narrow mover does not stop early and a wide
    // one does not run on into the other object.
    for (float radius : {0.5f, 1.0f, 2.0f}) {
        KVE_ResetAllState();
        InitObjectList();
        playerPos = V(1000, 1000, 1000);
        human_being* mover = AddObject(V(0, 0, 0), V(radius, 1, radius), 0.5f, 1.0f);
        human_being* wall = AddObject(V(3, 0, 0), V(0.5f, 1, 0.5f), 0.5f, 1.0f);
        gDoCollisionSliding = 0;
        CollisionPacket p{};
        collideAndSlide(mover, V(4, 0, 0), V(0, 0, 0), &p);
        EXPECT_EQ(gHitPerson, wall) << radius;
        EXPECT_NEAR(mover->xpos, 2.0f, 1e-3f) << radius;
        EXPECT_LE(mover->xpos, 2.0f) << radius;
        EXPECT_NEAR(gCollisionPoint.x, 2.5f, 1e-4f) << radius;
    }
}

TEST_F(SlideTest, ObjectsStopAtThePlayerUnlessPlayerCollisionsAreOff) {
    playerPos = V(3, -0.6f, 0);  // the player's cylinder centre at y = 0
    for (int collisions : {1, 0}) {
        gPlayerCollisions = collisions;
        human_being* mover = AddObject(V(0, 0, 0), V(0.5f, 1, 0.5f), 0.5f, 1.0f);
        gHitPerson = mover;
        gDoCollisionSliding = 0;
        CollisionPacket p{};
        collideAndSlide(mover, V(4, 0, 0), V(0, 0, 0), &p);
        if (collisions) {
            EXPECT_EQ(gHitPerson, nullptr);
            EXPECT_NEAR(mover->xpos, 3.0f - 0.7f, 1e-3f);
        } else {
            EXPECT_FLOAT_EQ(mover->xpos, 4.0f);
        }
        mover->objectType = 2;  // out of the way of the next round
    }
}

TEST_F(SlideTest, FlatModelWithZeroRadiusStillMovesSafely) {
    AddFloor(0.0f, 10.0f);
    GenerateLevelFromMesh();
    human_being* h = AddObject(V(0, 2, 0), V(1, 0, 1), 0.0f, 1.0f);
    CollisionPacket p{};
    collideAndSlide(h, V(1, 0, 0), V(0, -5, 0), &p);
    EXPECT_TRUE(std::isfinite(h->xpos) && std::isfinite(h->ypos) && std::isfinite(h->zpos));
    EXPECT_FLOAT_EQ(h->xpos, 1.0f);
    EXPECT_GE(h->ypos, 0.0f);
    EXPECT_NEAR(h->ypos, 0.0f, 1e-3f);
}

}  // namespace
