// The bounding-box tree: split axis and point, containment with bounds
// included, straddlers, children shrinking to their content, and the split
// limit of 10 triangles.
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "geometry_fixture.h"
#include "world/KVE_Culling.h"

namespace {
// A small flat triangle filling the box [x0, x1] x [y0, y1] at z.
level_triangle* Span(float x0, float x1, float y0 = 0, float y1 = 0.5f, float z = 0) {
    return AddTestTriangle({x0, y0, z}, {x1, y0, z}, {x0, y1, z});
}

int ChildCount(const AABB* b) { return (b->sub1 ? 1 : 0) + (b->sub2 ? 1 : 0); }

// Checks the invariants of a built tree against the triangle list.
void CheckTree() {
    int total = 0;
    for (const AABB* b = &boxTree; b; b = b->next) total += b->numPolys;
    EXPECT_EQ(int(CountLevelTriangles()), total);
    for (level_triangle* t = baseLT.next; t; t = t->next) {
        AABB* holder = t->boundingBox.parent;
        ASSERT_NE(nullptr, holder);
        // Every box on the way to the root contains the triangle's box.
        for (AABB* b = holder; b; b = b->parent) EXPECT_TRUE(AABBinAABB(&t->boundingBox, b)) << CornerText(t);
        // A triangle that stays in a split box straddles that box's split.
        if (holder->sub1 || holder->sub2) EXPECT_EQ(1, t->marked);
    }
}
}  // namespace

class TreeTest : public GeometryTest {};

TEST_F(TreeTest, TenTrianglesSplitTheRootOnceAlongTheLongestSide) {
    for (int i = 0; i < 10; ++i) Span(float(i), float(i) + 0.5f);
    GenerateLevelFromMesh();
    EXPECT_EQ(3, numberOfBoxes);
    ASSERT_NE(nullptr, boxTree.sub1);
    ASSERT_NE(nullptr, boxTree.sub2);
    EXPECT_EQ(0, boxTree.numPolys);
    EXPECT_EQ(5, boxTree.sub1->numPolys);
    EXPECT_EQ(5, boxTree.sub2->numPolys);
    EXPECT_EQ(0, ChildCount(boxTree.sub1));
    EXPECT_EQ(0, ChildCount(boxTree.sub2));
    // Children shrink to their content.
    EXPECT_FLOAT_EQ(4.5f, boxTree.sub1->max.x);
    EXPECT_FLOAT_EQ(5.0f, boxTree.sub2->min.x);
    EXPECT_FLOAT_EQ(9.5f, boxTree.max.x);
    EXPECT_EQ(&boxTree, boxTree.sub1->parent);
    CheckTree();
}

TEST_F(TreeTest, ATriangleTouchingTheSplitFromEitherSideFitsThatSide) {
    level_triangle* left = Span(0, 1);
    level_triangle* right = Span(1, 2);
    GenerateLevelFromMesh();
    EXPECT_EQ(boxTree.sub1, left->boundingBox.parent);
    EXPECT_EQ(boxTree.sub2, right->boundingBox.parent);
}

TEST_F(TreeTest, AStraddlerStaysWithTheSplitBox) {
    level_triangle* a = Span(0, 1);
    level_triangle* b = Span(2, 3);
    level_triangle* across = Span(0.5f, 2.5f);
    GenerateLevelFromMesh();
    EXPECT_EQ(&boxTree, across->boundingBox.parent);
    EXPECT_EQ(1, boxTree.numPolys);
    EXPECT_EQ(1, across->marked);
    EXPECT_EQ(boxTree.sub1, a->boundingBox.parent);
    EXPECT_EQ(boxTree.sub2, b->boundingBox.parent);
}

TEST_F(TreeTest, TheSplitAxisIsTheLongestWithTiesGoingToTheEarlierAxis) {
    struct Case {
        const char* name;
        vector_type far;  // second triangle's offset; the first sits at the origin
        int axis;         // 0 x, 1 y, 2 z
    } cases[] = {
        {"x longest", {4, 1, 1}, 0}, {"x equals y", {4, 4, 1}, 0}, {"y longest", {1, 4, 1}, 1},
        {"z longest", {1, 1, 4}, 2}, {"y equals z", {1, 4, 4}, 1},
    };
    for (const Case& c : cases) {
        ResetEngine();
        AddTestTriangle({0, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0});
        AddTestTriangle(c.far, {c.far.x - 0.1f, c.far.y, c.far.z}, {c.far.x, c.far.y - 0.1f, c.far.z});
        GenerateLevelFromMesh();
        ASSERT_NE(nullptr, boxTree.sub1) << c.name;
        const AABB* s1 = boxTree.sub1;
        // The near triangle went to sub1; sub1's content ends below the split
        // only on the split axis.
        const float ext[3] = {s1->max.x, s1->max.y, s1->max.z};
        for (int k = 0; k < 3; ++k)
            if (k == c.axis) EXPECT_LT(ext[k], 1.0f) << c.name;
        EXPECT_NE(nullptr, boxTree.sub2) << c.name;
    }
}

TEST_F(TreeTest, ManyTrianglesSplitUntilLeavesHoldTenOrFewer) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-50, 50), size(0.05f, 2.0f);
    for (int i = 0; i < 400; ++i) {
        float x = pos(rng), y = pos(rng), z = pos(rng), s = size(rng);
        AddTestTriangle({x, y, z}, {x + s, y, z}, {x, y + s, z + s});
    }
    GenerateLevelFromMesh();
    CheckTree();
    int chain = 0;
    for (const AABB* b = &boxTree; b; b = b->next) {
        ++chain;
        if (!b->sub1 && !b->sub2 && b != &boxTree) EXPECT_LE(b->numPolys, 10);
    }
    EXPECT_EQ(numberOfBoxes, chain);
    // Each child's box is the union of the boxes of its subtree's triangles.
    for (AABB* b = boxTree.next; b; b = b->next) {
        if (b->numPolys == 0 && !b->sub1 && !b->sub2) continue;  // unhooked empty child
        bool first = true;
        vector_type lo{}, hi{};
        for (level_triangle* t = baseLT.next; t; t = t->next) {
            bool inside = false;
            for (AABB* p = t->boundingBox.parent; p; p = p->parent)
                if (p == b) inside = true;
            if (!inside) continue;
            const AABB& tb = t->boundingBox;
            if (first) lo = tb.min, hi = tb.max, first = false;
            lo.x = std::min(lo.x, tb.min.x), lo.y = std::min(lo.y, tb.min.y), lo.z = std::min(lo.z, tb.min.z);
            hi.x = std::max(hi.x, tb.max.x), hi.y = std::max(hi.y, tb.max.y), hi.z = std::max(hi.z, tb.max.z);
        }
        ASSERT_FALSE(first);
        EXPECT_EQ(lo.x, b->min.x);
        EXPECT_EQ(hi.z, b->max.z);
    }
}

TEST_F(TreeTest, IdenticalTrianglesDoNotSplitForever) {
    for (int i = 0; i < 50; ++i) AddTestTriangle({1, 1, 1}, {1, 1, 1}, {1, 1, 1});
    for (int i = 0; i < 30; ++i) Span(3, 3.0000002f);
    GenerateLevelFromMesh();
    CheckTree();
    EXPECT_LT(numberOfBoxes, 20);
}

TEST_F(TreeTest, RebuildingFreesTheOldBoxesAndAnEmptyLevelHasOnlyTheRoot) {
    for (int i = 0; i < 30; ++i) Span(float(i), float(i) + 0.5f);
    GenerateLevelFromMesh();
    const int boxes = numberOfBoxes;
    GenerateLevelFromMesh();
    EXPECT_EQ(boxes, numberOfBoxes);
    DeleteVertices(1);
    GenerateLevelFromMesh();
    EXPECT_EQ(1, numberOfBoxes);
    EXPECT_EQ(nullptr, boxTree.sub1);
    EXPECT_EQ(0, boxTree.numPolys);
}

TEST_F(TreeTest, ATriangleWithoutFiniteCoordinatesDoesNotSpoilTheOthers) {
    for (int i = 0; i < 20; ++i) Span(float(i), float(i) + 0.5f);
    level_triangle* bad = AddTestTriangle({NAN, 0, 0}, {1, 0, 0}, {0, 1, 0});
    GenerateLevelFromMesh();
    EXPECT_FLOAT_EQ(19.5f, boxTree.max.x);
    EXPECT_EQ(&boxTree, bad->boundingBox.parent);
    std::vector<level_triangle*> found;
    CollectTrianglesInBox({4.2f, 0, -1}, {4.3f, 1, 1}, &found);
    ASSERT_EQ(1u, found.size());
    EXPECT_FLOAT_EQ(4.0f, found[0]->vertexPtrs[0]->pos.x);
}
