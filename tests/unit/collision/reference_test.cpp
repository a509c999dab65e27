// The candidate search through the box tree keeps exactly the contacts of a
// plain walk over the level triangles in list order that tests every
// triangle whose own box meets the query.
#include <cmath>
#include <random>

#include "collision_fixture.h"

using namespace colltest;

namespace {

// Fixture with no members of its own; every level, object and engine global used below comes from
// CollisionTest.
class ReferenceTest : public CollisionTest {};

// Builds a seeded random level of 4000 triangles, then runs 400 seeded sweeps through
// checkCollision and through the boxed list walk, and requires the same contact decision and the
// same exact results from both.
TEST_F(ReferenceTest, SweepContactsMatchTheTrianglesWhoseBoxMeetsTheSweep) {
    const float size = BuildRandomLevel(4000, 7);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int contacts = 0;
    for (int q = 0; q < 400; ++q) {
        CollisionPacket tree{};
        // Each radius lies between 0.2 and 1.2, so the per-axis divisions into ellipsoid space
        // below never divide by zero.
        tree.eRadius = V(0.2f + unit(rng), 0.2f + unit(rng), 0.2f + unit(rng));
        const vector_type world = V(size * unit(rng), 4.0f * unit(rng), size * unit(rng));
        const vector_type move = V(4 * unit(rng) - 2, 4 * unit(rng) - 2, 4 * unit(rng) - 2);
        // The base point and velocity are given in ellipsoid space, as world values divided per
        // axis by the radii; for example, world x 3 with radius 0.5 becomes 6.
        tree.basePoint = V(world.x / tree.eRadius.x, world.y / tree.eRadius.y, world.z / tree.eRadius.z);
        tree.velocity = V(move.x / tree.eRadius.x, move.y / tree.eRadius.y, move.z / tree.eRadius.z);
        tree.normalizedVelocity = tree.velocity;
        Normalize(&tree.normalizedVelocity);
        // The copy is taken before checkCollision runs, so both searches start from the same
        // untouched packet.
        CollisionPacket every = tree;

        checkCollision(&tree);
        // The swept box in world units, grown by the radii.
        const vector_type end = V(world.x + move.x, world.y + move.y, world.z + move.z);
        // Worked example: world x 1 with move x -2 gives end x -1, and radius 0.5 then gives lo
        // -1.5 and hi 1.5.
        const vector_type lo = V(std::fmin(world.x, end.x) - tree.eRadius.x, std::fmin(world.y, end.y) - tree.eRadius.y,
                                 std::fmin(world.z, end.z) - tree.eRadius.z);
        const vector_type hi = V(std::fmax(world.x, end.x) + tree.eRadius.x, std::fmax(world.y, end.y) + tree.eRadius.y,
                                 std::fmax(world.z, end.z) + tree.eRadius.z);
        // The test only hands checkTriangle the triangles whose own bounding box overlaps the
        // swept box, in world units, which is the filter the tree search is expected to reproduce.
        for (level_triangle* t = baseLT.next; t; t = t->next)
            if (ix_box_box_aligned(t->boundingBox.min, t->boundingBox.max, lo, hi)) checkTriangle(&every, t);

        ASSERT_EQ(tree.foundCollision, every.foundCollision) << "query " << q;
        if (!every.foundCollision) continue;
        ++contacts;
        // Floats are compared exactly, not within a tolerance, so the tree must reach
        // bit-identical distance and point values.
        EXPECT_EQ(tree.nearestDistance, every.nearestDistance) << "query " << q;
        EXPECT_EQ(tree.intersectionPoint.x, every.intersectionPoint.x) << "query " << q;
        EXPECT_EQ(tree.intersectionPoint.y, every.intersectionPoint.y) << "query " << q;
        EXPECT_EQ(tree.intersectionPoint.z, every.intersectionPoint.z) << "query " << q;
    }
    // The comparison means something only when many queries meet triangles.
    EXPECT_GT(contacts, 100);
}

TEST_F(ReferenceTest, SegmentHitsMatchTestingEveryTriangle) {
    const float size = BuildRandomLevel(4000, 3);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int hits = 0;
    for (int q = 0; q < 400; ++q) {
        const vector_type a = V(size * unit(rng), 4.0f * unit(rng), size * unit(rng));
        const vector_type b = V(a.x + 6 * unit(rng) - 3, a.y + 6 * unit(rng) - 3, a.z + 6 * unit(rng) - 3);
        vector_type treeAt{0, 0, 0}, everyAt{0, 0, 0};
        editMode = 4;  // while the game runs the tree is used
        // Both globals are reset before each run, so the second run does not start from values the
        // first one left behind.
        vecDistance = 65535.0f;
        gCollisionNormal = V(0, 0, 0);
        const int treeHit = CollideLineSegmentWorld(a, b, &treeAt);
        // The results are copied out because the brute run overwrites the same globals.
        const float treeDistance = vecDistance;
        const vector_type treeNormal = gCollisionNormal;
        editMode = 0;  // otherwise every triangle is tested
        vecDistance = 65535.0f;
        gCollisionNormal = V(0, 0, 0);
        const int everyHit = CollideLineSegmentWorld(a, b, &everyAt);
        ASSERT_EQ(treeHit, everyHit) << "query " << q;
        if (!everyHit) continue;
        ++hits;
        EXPECT_EQ(treeDistance, vecDistance) << "query " << q;
        EXPECT_EQ(treeAt.x, everyAt.x) << "query " << q;
        EXPECT_EQ(treeAt.y, everyAt.y) << "query " << q;
        EXPECT_EQ(treeAt.z, everyAt.z) << "query " << q;
        // Only the y component of the collision normal is compared.
        EXPECT_EQ(treeNormal.y, gCollisionNormal.y) << "query " << q;
    }
    // The check needs at least 100 of the 400 segments to hit something for the equality checks
    // above to carry weight.
    EXPECT_GT(hits, 100);
}

}  // namespace
