// Segment and box tests and the "poke" query.
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "collision_fixture.h"
#include "world/segment_tests.h"

using namespace colltest;

namespace {

class SegmentTest : public CollisionTest {};

TEST_F(SegmentTest, BoxesOverlapWhenTheyTouch) {
    const vector_type lo = V(0, 0, 0), hi = V(1, 1, 1);
    EXPECT_EQ(ix_box_box_aligned(lo, hi, V(1, 1, 1), V(2, 2, 2)), 1);  // corner to corner
    EXPECT_EQ(ix_box_box_aligned(lo, hi, V(0.5f, 0.5f, 0.5f), V(0.6f, 0.6f, 0.6f)), 1);
    EXPECT_EQ(ix_box_box_aligned(lo, hi, V(1.01f, 0, 0), V(2, 1, 1)), 0);
    EXPECT_EQ(ix_box_box_aligned(lo, hi, V(0, 0, -2), V(1, 1, -0.01f)), 0);
}

TEST_F(SegmentTest, OutcodeBitsNameTheSidesOutside) {
    const vector_type lo = V(0, 0, 0), hi = V(1, 1, 1);
    struct Case {
        vector_type p;
        int code;
    };
    const Case cases[] = {
        {V(0.5f, 0.5f, 0.5f), 0}, {V(1, 1, 1), 0},   {V(2, 0.5f, 0.5f), 1}, {V(-1, 0.5f, 0.5f), 2},
        {V(0.5f, 2, 0.5f), 4},    {V(0.5f, -1, 0.5f), 8}, {V(0.5f, 0.5f, 2), 32}, {V(0.5f, 0.5f, -1), 16},
        {V(2, -1, 2), 1 | 8 | 32},
    };
    for (const Case& c : cases) EXPECT_EQ(calc_outcode(lo, hi, c.p), c.code);
}

TEST_F(SegmentTest, SegmentAgainstBox) {
    const vector_type lo = V(0, 0, 0), hi = V(2, 2, 2);
    struct Case {
        vector_type a, b;
        int hit;
        vector_type at;
    };
    const Case cases[] = {
        {V(1, 1, 1), V(5, 5, 5), 1, V(1, 1, 1)},           // starts inside: the start point
        {V(5, 1, 1), V(1, 1, 1), 1, V(1, 1, 1)},           // ends inside: the end point
        {V(-1, 1, 1), V(5, 1, 1), 1, V(0, 1, 1)},          // enters through x = min
        {V(1, 5, 1), V(1, -5, 1), 1, V(1, 2, 1)},          // enters through y = max
        {V(1, 1, 4), V(1, 1, -4), 1, V(1, 1, 2)},          // through z = max
        {V(3, 3, 1), V(5, 5, 1), 0, V(0, 0, 0)},           // same side
        {V(1, 4, 1), V(4, 1, 1), 0, V(0, 0, 0)},           // passes the corner
        {V(-1, 2, 1), V(3, 2, 1), 1, V(0, 2, 1)},          // grazes the top face
    };
    for (const Case& c : cases) {
        vector_type at{9, 9, 9};
        ASSERT_EQ(collide_linesegment_boundingbox(lo, hi, c.a, c.b, &at), c.hit);
        if (c.hit) {
            EXPECT_FLOAT_EQ(at.x, c.at.x);
            EXPECT_FLOAT_EQ(at.y, c.at.y);
            EXPECT_FLOAT_EQ(at.z, c.at.z);
        }
    }
}

TEST_F(SegmentTest, SegmentAgainstTriangleAndItsParallelogram) {
    vector_type tri[3] = {V(0, 0, 0), V(2, 0, 0), V(0, 2, 0)};  // in z = 0
    struct Case {
        vector_type a, b;
        int result;
    };
    const Case cases[] = {
        {V(0.5f, 0.5f, 1), V(0.5f, 0.5f, -1), 1},   // inside the triangle
        {V(1, 1, 1), V(1, 1, -1), 1},               // on the long edge
        {V(1.5f, 1.5f, 1), V(1.5f, 1.5f, -1), 2},   // in the parallelogram only
        {V(2, 2, 1), V(2, 2, -1), 1},               // the far corner (s + t = 2)
        {V(3, 3, 1), V(3, 3, -1), 0},               // outside both
        {V(0.5f, 0.5f, 3), V(0.5f, 0.5f, 1), 0},    // stops short of the plane
        {V(-1, 0.5f, 0), V(3, 0.5f, 0), 0},         // lies in the plane
        {V(-1, 0.5f, 1), V(3, 0.5f, 1), 0},         // parallel above it
    };
    for (const Case& c : cases) {
        vector_type a = c.a, b = c.b, at;
        EXPECT_EQ(LineSegmentCollidesWithTriangle(tri, &a, &b, &at), c.result)
            << c.a.x << "," << c.a.y << "," << c.a.z;
    }
    // Without a point to fill, the hit point goes to s1..s3.
    vector_type a = V(0.25f, 0.5f, 2), b = V(0.25f, 0.5f, -2);
    EXPECT_EQ(LineSegmentCollidesWithTriangle(tri, &a, &b, nullptr), 1);
    EXPECT_FLOAT_EQ(s1, 0.25f);
    EXPECT_FLOAT_EQ(s2, 0.5f);
    EXPECT_FLOAT_EQ(s3, 0.0f);
}

// The four-lane triangle test answers, lane by lane, what the one-triangle
// test answers (a hit is a result of 1): on the cases above, on degenerate
// and non-finite triangles, and on segments through corners and edges.
TEST_F(SegmentTest, FourTriangleTestAgreesWithTheOneTriangleTest) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<std::array<vector_type, 3>> tris = {
        {V(0, 0, 0), V(2, 0, 0), V(0, 2, 0)},
        {V(2, 0, 0), V(2, 2, 0), V(0, 0, 0)},        // far corner outside the triangle's box
        {V(0, 0, 0), V(1, 1, 0), V(2, 2, 0)},        // corners in a row
        {V(1, 1, 1), V(1, 1, 1), V(1, 1, 1)},        // one point
        {V(0, 0, 0), V(nan, 0, 0), V(0, 2, 0)},
        {V(0, 0, 0), V(inf, 0, 0), V(0, 2, 0)},
        {V(0, 0, 0), V(4, 0, 0), V(4, 0.001f, 0)},   // sliver
        {V(-1, -1, -1), V(3, -1, 2), V(0.5f, 3, 0.5f)},
    };
    std::mt19937 rng(16);
    std::uniform_real_distribution<float> coord(-3.0f, 3.0f);
    std::uniform_int_distribution<int> grid(-6, 6);
    for (int i = 0; i < 8; ++i) tris.push_back({V(coord(rng), coord(rng), coord(rng)),
                                                V(coord(rng), coord(rng), coord(rng)),
                                                V(coord(rng), coord(rng), coord(rng))});
    std::vector<std::pair<vector_type, vector_type>> segments = {
        {V(0.5f, 0.5f, 1), V(0.5f, 0.5f, -1)}, {V(1, 1, 1), V(1, 1, -1)},   {V(1.5f, 1.5f, 1), V(1.5f, 1.5f, -1)},
        {V(2, 2, 1), V(2, 2, -1)},             {V(3, 3, 1), V(3, 3, -1)},   {V(0.5f, 0.5f, 3), V(0.5f, 0.5f, 1)},
        {V(-1, 0.5f, 0), V(3, 0.5f, 0)},       {V(-1, 0.5f, 1), V(3, 0.5f, 1)}, {V(0, 0, 1), V(0, 0, 0)},
        {V(1, 1, 1), V(1, 1, 1)},              {V(nan, 0, 1), V(0, 0, -1)}, {V(0, 0, inf), V(0, 0, -1)},
    };
    // Segments between points of a half-unit grid meet corners and edges exactly.
    for (int i = 0; i < 400; ++i)
        segments.push_back({V(grid(rng) * 0.5f, grid(rng) * 0.5f, grid(rng) * 0.5f),
                            V(grid(rng) * 0.5f, grid(rng) * 0.5f, grid(rng) * 0.5f)});
    for (int i = 0; i < 400; ++i)
        segments.push_back({V(coord(rng), coord(rng), coord(rng)), V(coord(rng), coord(rng), coord(rng))});
    int hits = 0;
    for (size_t first = 0; first < tris.size(); first += 4) {
        segtest::TriangleBlock block;
        for (int lane = 0; lane < 4; ++lane)
            block.Set(lane, tris[(first + lane) % tris.size()].data(), uint32_t(lane));
        for (const auto& [a, b] : segments) {
            float points[3][4];
            const int lanes = segtest::BlockHits(block, a, segtest::Sub(b, a), points);
            for (int lane = 0; lane < 4; ++lane) {
                std::array<vector_type, 3> tri = tris[(first + lane) % tris.size()];
                vector_type pa = a, pb = b, at;
                const bool one = LineSegmentCollidesWithTriangle(tri.data(), &pa, &pb, &at) == 1;
                hits += one;
                EXPECT_EQ((lanes >> lane & 1) != 0, one)
                    << "triangle " << first + lane << ", segment " << a.x << "," << a.y << "," << a.z << " to " << b.x
                    << "," << b.y << "," << b.z;
                // The hit point, bit for bit.
                const float point[3] = {points[0][lane], points[1][lane], points[2][lane]};
                if (one && (lanes >> lane & 1)) {
                    EXPECT_EQ(0, std::memcmp(&at, point, sizeof point)) << "triangle " << first + lane;
                }
            }
        }
    }
    EXPECT_GT(hits, 100);  // the cases reach the hit paths
}

TEST_F(SegmentTest, PerpendicularFootOnASegment) {
    vector_type s = V(0, 0, 0), e = V(4, 0, 0), x;
    vector_type p = V(1, 3, 0);
    ASSERT_EQ(PointOnLinePerpendicularToPoint(&p, &s, &e, &x), 1);
    EXPECT_FLOAT_EQ(x.x, 1.0f);
    EXPECT_FLOAT_EQ(x.y, 0.0f);
    p = V(5, 1, 0);
    EXPECT_EQ(PointOnLinePerpendicularToPoint(&p, &s, &e, &x), 0);
    p = V(-0.1f, 1, 0);
    EXPECT_EQ(PointOnLinePerpendicularToPoint(&p, &s, &e, &x), 0);
    e = s;  // zero length: no foot
    EXPECT_EQ(PointOnLinePerpendicularToPoint(&p, &s, &e, &x), 0);
}

TEST_F(SegmentTest, NothingInTheWayLeavesTheRunningDistanceAlone) {
    AddWallFacingMinusX(50.0f, 5.0f);
    GenerateLevelFromMesh();
    editMode = 4;
    vecDistance = 123.0f;
    EXPECT_EQ(StandardCollision(V(0, 0, 0), V(10, 0, 0)), 0);
    EXPECT_FLOAT_EQ(vecDistance, 123.0f);
    EXPECT_EQ(hitPerson, 0);
}

TEST_F(SegmentTest, NearestOfWallAndObjectBoxIsReported) {
    struct Case {
        float objectAt;  // centre x of a box 1 wide
        int result;
        float hitX;
    };
    // The wall is at x = 5; the object's near face at objectAt - 0.5.
    const Case cases[] = {{3.5f, 2, 3.0f}, {7.5f, 1, 5.0f}};
    for (const Case& c : cases) {
        KVE_ResetAllState();
        InitObjectList();
        editMode = 4;
        AddWallFacingMinusX(5.0f, 5.0f);
        GenerateLevelFromMesh();
        human_being* box = AddObject(V(c.objectAt, 0, 0), V(0.5f, 0.5f, 0.5f), 0.5f, 0.5f);
        gHitPerson = nullptr;
        EXPECT_EQ(StandardCollision(V(0, 0, 0), V(10, 0, 0)), c.result);
        EXPECT_FLOAT_EQ(s1, c.hitX);
        EXPECT_EQ(gHitPerson, c.result == 2 ? box : nullptr);
        if (c.result == 1) {
            EXPECT_FLOAT_EQ(gCollisionNormal.x, -1.0f);
        }
    }
}

TEST_F(SegmentTest, ObjectsSkippedByThePokeRules) {
    editMode = 4;
    human_being* a = AddObject(V(3, 0, 0), V(0.5f, 0.5f, 0.5f), 0.5f, 0.5f);
    human_being* b = AddObject(V(6, 0, 0), V(0.5f, 0.5f, 0.5f), 0.5f, 0.5f);
    const vector_type p = V(0, 0, 0), w = V(10, 0, 0);
    EXPECT_EQ(StandardCollision(p, w), 2);
    EXPECT_EQ(gHitPerson, a);
    // The running object's own box, HUD objects and type 2 are passed by.
    for (int rule = 0; rule < 3; ++rule) {
        gHumanScriptTarget = rule == 0 ? a : nullptr;
        a->HUD = rule == 1;
        a->objectType = rule == 2 ? 2 : 1;
        gHitPerson = nullptr;
        EXPECT_EQ(StandardCollision(p, w), 2) << rule;
        EXPECT_EQ(gHitPerson, b) << rule;
    }
    a->objectType = 1;
    gHumanScriptTarget = nullptr;
    a->HUD = 0;
    // Only the poke object, when one is set.
    gPokeObject = b;
    EXPECT_EQ(StandardCollision(p, w), 2);
    EXPECT_EQ(gHitPerson, b);
    gPokeObject = nullptr;
    // No objects at all.
    gDoObjectPoke = 0;
    EXPECT_EQ(StandardCollision(p, w), 0);
}

TEST_F(SegmentTest, PlayerBoxIsHitWhenAnObjectPokes) {
    editMode = 4;
    playerPos = V(4, -0.5f, 0);  // box from x 3.75 to 4.25, y -0.5 to 0.8
    viewangle = 0;
    human_being* caster = AddObject(V(-5, 0, 0), V(0.5f, 0.5f, 0.5f), 0.5f, 0.5f);
    selHuman = caster;
    gHitPerson = caster;
    EXPECT_EQ(StandardCollision(V(0, 0, 0), V(10, 0, 0)), 2);
    EXPECT_EQ(gHitPerson, nullptr);
    EXPECT_NEAR(s1, 3.75f, 1e-5f);
    EXPECT_EQ(collType, 3);

    // An object nearer than the player's box is the one reported.
    human_being* nearer = AddObject(V(2, 0, 0), V(0.5f, 0.5f, 0.5f), 0.5f, 0.5f);
    EXPECT_EQ(StandardCollision(V(0, 0, 0), V(10, 0, 0)), 2);
    EXPECT_EQ(gHitPerson, nearer);
    EXPECT_FLOAT_EQ(s1, 1.5f);

    // Without a casting object, or with player collisions off, no player.
    nearer->objectType = 2;
    gPlayerCollisions = 0;
    EXPECT_EQ(StandardCollision(V(0, 0, 0), V(10, 0, 0)), 0);
    gPlayerCollisions = 1;
    selHuman = nullptr;
    EXPECT_EQ(StandardCollision(V(0, 0, 0), V(10, 0, 0)), 0);
}

TEST_F(SegmentTest, TeamQueryHitsOnlyThatTeam) {
    editMode = 4;
    human_being* red = AddObject(V(3, 0, 0), V(0.5f, 0.5f, 0.5f), 0.5f, 0.5f);
    human_being* blue = AddObject(V(6, 0, 0), V(0.5f, 0.5f, 0.5f), 0.5f, 0.5f);
    red->team = 1;
    blue->team = 2;
    EXPECT_EQ(StandardTeamCollision(V(0, 0, 0), V(10, 0, 0), 2), 2);
    EXPECT_EQ(gHitPerson, blue);
    EXPECT_EQ(StandardTeamCollision(V(0, 0, 0), V(10, 0, 0), 1), 2);
    EXPECT_EQ(gHitPerson, red);
    EXPECT_EQ(StandardTeamCollision(V(0, 0, 0), V(10, 0, 0), 7), 0);
}

TEST_F(SegmentTest, LevelSegmentHitsOnlyTrianglesNotTheirParallelograms) {
    // Only the triangle (0,0,0) (0,2,0) (0,0,2) in the plane x = 0.
    AddTriangle(V(0, 0, 0), V(0, 0, 2), V(0, 2, 0));
    GenerateLevelFromMesh();
    for (int mode : {0, 4}) {
        editMode = mode;
        vecDistance = 65535.0f;
        vector_type at{0, 0, 0};
        EXPECT_EQ(CollideLineSegmentWorld(V(-1, 1.5f, 1.5f), V(1, 1.5f, 1.5f), &at), 0) << mode;
        EXPECT_EQ(CollideLineSegmentWorld(V(-1, 0.5f, 0.5f), V(1, 0.5f, 0.5f), &at), 1) << mode;
        EXPECT_FLOAT_EQ(at.x, 0.0f);
        // A hit farther than the running distance still counts as a hit but
        // does not move the nearest point.
        vecDistance = 0.5f;
        at = V(9, 9, 9);
        EXPECT_EQ(CollideLineSegmentWorld(V(-1, 0.5f, 0.5f), V(1, 0.5f, 0.5f), &at), 1) << mode;
        EXPECT_FLOAT_EQ(at.x, 9.0f);
    }
}

}  // namespace
