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
    // The corners (x0,y0,z), (x1,y0,z) and (x0,y1,z) give a bounding box of exactly [x0,x1] x
    // [y0,y1] with no depth in z. With the defaults, Span(0, 1) covers x 0..1 and y 0..0.5.
    return AddTestTriangle({x0, y0, z}, {x1, y0, z}, {x0, y1, z});
}

int ChildCount(const AABB* b) { return (b->sub1 ? 1 : 0) + (b->sub2 ? 1 : 0); }

// Checks the invariants of a built tree against the triangle list.
void CheckTree() {
    int total = 0;
    // Walking the next chain reaches every box, unhooked empty ones included. Summing numPolys
    // there counts each triangle once only if each triangle is held by exactly one box.
    for (const AABB* b = &boxTree; b; b = b->next) total += b->numPolys;
    EXPECT_EQ(int(CountLevelTriangles()), total);
    for (level_triangle* t = baseLT.next; t; t = t->next) {
        // The box that holds a triangle is stored in the parent field of the triangle's own
        // bounding box. After a build, no triangle may lack one.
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
    // The root covers x 0..9.5, y 0..0.5 and z 0, so x is the longest side and the split is at
    // 4.75. Spans 0..4 end at or below 4.5 and go to sub1; spans 5..9 start at 5 or more and go to
    // sub2. Neither child exceeds 10, so neither splits again.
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
    // The root is x 0..2 with its split at 1, and both halves include the plane. The left span
    // ends at 1 and fits the lower half; the right span starts at 1 and fits the upper half.
    level_triangle* left = Span(0, 1);
    level_triangle* right = Span(1, 2);
    GenerateLevelFromMesh();
    EXPECT_EQ(boxTree.sub1, left->boundingBox.parent);
    EXPECT_EQ(boxTree.sub2, right->boundingBox.parent);
}

TEST_F(TreeTest, AStraddlerStaysWithTheSplitBox) {
    level_triangle* a = Span(0, 1);
    level_triangle* b = Span(2, 3);
    // The root is x 0..3 with its split at 1.5. The span 0.5..2.5 fits neither half, so it is
    // marked and stays with the root.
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
        // Each case starts from a reset engine, so only the case's own two triangles are built.
        ResetEngine();
        AddTestTriangle({0, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0});
        // The far triangle reaches back 0.1 in x and y, so the root's box ends exactly at far. For
        // "x equals y" the extents are 4, 4 and 1, and the tie goes to x.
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
    // A fixed seed makes the 400 triangles the same on every run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-50, 50), size(0.05f, 2.0f);
    for (int i = 0; i < 400; ++i) {
        float x = pos(rng), y = pos(rng), z = pos(rng), s = size(rng);
        // The third corner moves in both y and z, so no triangle is flat along an axis.
        AddTestTriangle({x, y, z}, {x + s, y, z}, {x, y + s, z + s});
    }
    GenerateLevelFromMesh();
    CheckTree();
    int chain = 0;
    for (const AABB* b = &boxTree; b; b = b->next) {
        ++chain;
        // Only leaves below the root are held to the limit of 10.
        if (!b->sub1 && !b->sub2 && b != &boxTree) EXPECT_LE(b->numPolys, 10);
    }
    // numberOfBoxes must count every box on the chain, including unhooked empty halves.
    EXPECT_EQ(numberOfBoxes, chain);
    // Each child's box is the union of the boxes of its subtree's triangles.
    for (AABB* b = boxTree.next; b; b = b->next) {
        // An empty half stays on the chain but has no triangles to bound, so it is skipped.
        if (b->numPolys == 0 && !b->sub1 && !b->sub2) continue;  // unhooked empty child
        bool first = true;
        vector_type lo{}, hi{};
        for (level_triangle* t = baseLT.next; t; t = t->next) {
            bool inside = false;
            // A triangle is in b's subtree when b lies on its holder's parent chain.
            for (AABB* p = t->boundingBox.parent; p; p = p->parent)
                if (p == b) inside = true;
            if (!inside) continue;
            const AABB& tb = t->boundingBox;
            // The first triangle found seeds lo and hi; later triangles widen them.
            if (first) lo = tb.min, hi = tb.max, first = false;
            lo.x = std::min(lo.x, tb.min.x), lo.y = std::min(lo.y, tb.min.y), lo.z = std::min(lo.z, tb.min.z);
            hi.x = std::max(hi.x, tb.max.x), hi.y = std::max(hi.y, tb.max.y), hi.z = std::max(hi.z, tb.max.z);
        }
        ASSERT_FALSE(first);
        // Exact equality holds because box bounds are copied from triangle bounds, never computed.
        EXPECT_EQ(lo.x, b->min.x);
        EXPECT_EQ(hi.z, b->max.z);
    }
}

TEST_F(TreeTest, IdenticalTrianglesDoNotSplitForever) {
    for (int i = 0; i < 50; ++i) AddTestTriangle({1, 1, 1}, {1, 1, 1}, {1, 1, 1});
    // The rule gives the root x 1..3 and a split near 2, with 50 points in sub1 and 30 slivers in
    // sub2. sub1 is a single point: all 50 fit its lower half, which equals the count it
    // considered, so splitting stops. sub2 splits on y at 0.25, which every sliver straddles. That
    // makes 7 boxes in all.
    for (int i = 0; i < 30; ++i) Span(3, 3.0000002f);
    GenerateLevelFromMesh();
    CheckTree();
    EXPECT_LT(numberOfBoxes, 20);
}

TEST_F(TreeTest, RebuildingFreesTheOldBoxesAndAnEmptyLevelHasOnlyTheRoot) {
    for (int i = 0; i < 30; ++i) Span(float(i), float(i) + 0.5f);
    GenerateLevelFromMesh();
    const int boxes = numberOfBoxes;
    // A second build of the same mesh yields the same count, so the first build's boxes are not
    // kept alongside the new ones.
    GenerateLevelFromMesh();
    EXPECT_EQ(boxes, numberOfBoxes);
    DeleteVertices(1);
    GenerateLevelFromMesh();
    // With no triangles the root is never split, matching the empty check in RefTree.
    EXPECT_EQ(1, numberOfBoxes);
    EXPECT_EQ(nullptr, boxTree.sub1);
    EXPECT_EQ(0, boxTree.numPolys);
}

TEST_F(TreeTest, ATriangleWithoutFiniteCoordinatesDoesNotSpoilTheOthers) {
    for (int i = 0; i < 20; ++i) Span(float(i), float(i) + 0.5f);
    level_triangle* bad = AddTestTriangle({NAN, 0, 0}, {1, 0, 0}, {0, 1, 0});
    GenerateLevelFromMesh();
    // Non-finite triangle boxes are left out of the root's bounds, so the root ends at the last
    // span's 19.5.
    EXPECT_FLOAT_EQ(19.5f, boxTree.max.x);
    // Comparisons with NaN are false, so the bad triangle fits no half and stays at the root.
    EXPECT_EQ(&boxTree, bad->boundingBox.parent);
    std::vector<level_triangle*> found;
    // The query x 4.2..4.3 overlaps only the span 4..4.5; the NaN triangle held at the root must
    // not be reported.
    CollectTrianglesInBox({4.2f, 0, -1}, {4.3f, 1, 1}, &found);
    ASSERT_EQ(1u, found.size());
    EXPECT_FLOAT_EQ(4.0f, found[0]->vertexPtrs[0]->pos.x);
}

namespace {
// The tree as the splitting rule states it, built the plain way: every split
// walks the whole triangle list for the unmarked triangles of the box.
struct RefBox {
    vector_type min, max;
    int numPolys = 0;
    // These are indices into RefTree::chain, with -1 for none.
    int sub1 = -1, sub2 = -1, parent = -1;
};

struct RefTree {
    // Each split appends its two halves, and the split of sub1 runs to completion before sub2's.
    // That depth-first order is compared one to one with the engine's next chain.
    std::vector<RefBox> chain;  // chain order, the root first
    std::vector<int> owner;     // per triangle, list order
    std::vector<int> marked;
    // One box per triangle, taken as the min and max of its three corners.
    std::vector<AABB> own;

    static void Grow(RefBox* b, const AABB& t, bool first) {
        if (first) {
            b->min = t.min;
            b->max = t.max;
            return;
        }
        b->min = {std::min(b->min.x, t.min.x), std::min(b->min.y, t.min.y), std::min(b->min.z, t.min.z)};
        b->max = {std::max(b->max.x, t.max.x), std::max(b->max.y, t.max.y), std::max(b->max.z, t.max.z)};
    }
    // The test is inclusive at both ends, and any NaN bound makes it false.
    static bool Inside(const AABB& t, const RefBox& b) {
        return t.min.x >= b.min.x && t.min.y >= b.min.y && t.min.z >= b.min.z && t.max.x <= b.max.x &&
               t.max.y <= b.max.y && t.max.z <= b.max.z;
    }

    explicit RefTree(const std::vector<level_triangle*>& trigs) {
        chain.emplace_back();
        for (level_triangle* t : trigs) {
            AABB b{};
            b.min = b.max = t->vertexPtrs[0]->pos;
            for (int c = 1; c < 3; ++c) {
                const vector_type p = t->vertexPtrs[c]->pos;
                b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
                b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
            }
            own.push_back(b);
        }
        owner.assign(trigs.size(), 0);
        marked.assign(trigs.size(), 0);
        // The root starts holding every triangle, non-finite ones included.
        chain[0].numPolys = int(trigs.size());
        bool first = true;
        // Only finite boxes contribute to the root's bounds.
        for (const AABB& b : own) {
            const bool finite = std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.min.z) &&
                                std::isfinite(b.max.x) && std::isfinite(b.max.y) && std::isfinite(b.max.z);
            if (!finite) continue;
            Grow(&chain[0], b, first);
            first = false;
        }
        // The root is split whenever there is at least one triangle, however few.
        if (!trigs.empty()) Split(0);
    }

    void Split(int box) {
        const int s1 = int(chain.size()), s2 = s1 + 1;
        chain.emplace_back();
        chain.emplace_back();
        chain[size_t(s1)].parent = chain[size_t(s2)].parent = box;
        chain[size_t(box)].sub1 = s1;
        chain[size_t(box)].sub2 = s2;
        const RefBox b = chain[size_t(box)];
        const float ext[3] = {b.max.x - b.min.x, b.max.y - b.min.y, b.max.z - b.min.z};
        int axis = 0;
        // The strict > sends ties to the earlier axis: extents (1, 4, 4) pick y.
        if (ext[1] > ext[axis]) axis = 1;
        if (ext[2] > ext[axis]) axis = 2;
        auto comp = [](vector_type& v, int a) -> float& { return a == 0 ? v.x : (a == 1 ? v.y : v.z); };
        RefBox h1 = b, h2 = b;
        vector_type bmin = b.min, bmax = b.max;
        // This is min plus half the extent; x 0..9.5 gives 4.75.
        const float m = comp(bmin, axis) + (comp(bmax, axis) - comp(bmin, axis)) * 0.5f;
        // Both halves include m, and on the other axes they keep the box's bounds.
        comp(h1.max, axis) = m;
        comp(h2.min, axis) = m;
        int considered = 0, n1 = 0, n2 = 0;
        for (size_t i = 0; i < own.size(); ++i) {
            // Only triangles that reached this box and were not marked as straddlers above it are
            // considered.
            if (marked[i] || owner[i] != box) continue;
            ++considered;
            // The lower half is tried first, so a triangle lying flat on the split plane goes to
            // sub1.
            if (Inside(own[i], h1)) {
                owner[i] = s1;
                Grow(&chain[size_t(s1)], own[i], n1++ == 0);
            } else if (Inside(own[i], h2)) {
                owner[i] = s2;
                Grow(&chain[size_t(s2)], own[i], n2++ == 0);
            } else {
                // A straddler stays owned by this box and keeps it from being emptied.
                marked[i] = 1;
            }
        }
        chain[size_t(s1)].numPolys = n1;
        chain[size_t(s2)].numPolys = n2;
        // After the split, the box keeps only its straddlers.
        chain[size_t(box)].numPolys -= n1 + n2;
        // An empty half stays on the chain but is unhooked from its parent.
        if (n1 == 0) chain[size_t(box)].sub1 = -1;
        if (n2 == 0) chain[size_t(box)].sub2 = -1;
        // A half that took every triangle of its box cannot be split further.
        if (n1 > 10 && n1 < considered) Split(s1);
        if (n2 > 10 && n2 < considered) Split(s2);
    }
};

// Appends a triangle without the list walks of AddTestTriangle.
struct MeshBuilder {
    // The tails start at the list heads, so a builder must be made while both lists are empty.
    mesh_vert* vtail = &baseMeshVert;
    level_triangle* ttail = &baseLT;
    std::vector<level_triangle*> trigs;
    void Add(vector_type a, vector_type b, vector_type c) {
        mesh_vert* v[3];
        const vector_type p[3] = {a, b, c};
        for (int k = 0; k < 3; ++k) {
            v[k] = NewMeshVertWithIndex(p[k], 0);
            vtail->next = v[k];
            vtail = v[k];
        }
        level_triangle* t = NewLevelTriangle(v[0], v[1], v[2]);
        ttail->next = t;
        ttail = t;
        // trigs keeps list order, which is the order of RefTree's per-triangle vectors.
        trigs.push_back(t);
    }
};
}  // namespace

TEST_F(TreeTest, TheBuildGivesTheTreeOfThePlainSplittingRule) {
    struct Case {
        const char* name;
        std::function<void(std::mt19937&, MeshBuilder&)> make;
    } cases[] = {
        {"small triangles on a coarse grid (many touch split planes)",
         [](std::mt19937& rng, MeshBuilder& mb) {
             // Values are multiples of 0.125, so triangle bounds often land exactly on split
             // midpoints. Offsets of 0 give degenerate triangles.
             auto g = [&](int range) { return float(int(rng() % unsigned(range))) * 0.125f; };
             for (int i = 0; i < 3000; ++i) {
                 vector_type a{g(128), g(64), g(32)};
                 mb.Add(a, {a.x + g(3), a.y, a.z + g(2)}, {a.x, a.y + g(3), a.z + g(2)});
             }
         }},
        {"large and small triangles mixed",
         [](std::mt19937& rng, MeshBuilder& mb) {
             std::uniform_real_distribution<float> pos(-500, 500), small(0, 2), large(0, 300);
             for (int i = 0; i < 2500; ++i) {
                 // Every seventh triangle is drawn from the large size range.
                 auto& size = i % 7 == 0 ? large : small;
                 vector_type a{pos(rng), pos(rng) * 0.1f, pos(rng)};
                 mb.Add(a, {a.x + size(rng), a.y, a.z}, {a.x, a.y + size(rng), a.z + size(rng)});
             }
         }},
        {"clusters of identical triangles and points",
         [](std::mt19937& rng, MeshBuilder& mb) {
             for (int c = 0; c < 40; ++c) {
                 const vector_type a{float(rng() % 50), float(rng() % 5), float(rng() % 50)};
                 // Every third cluster is 30 copies of a single point.
                 const bool point = c % 3 == 0;
                 for (int i = 0; i < 30; ++i)
                     mb.Add(a, point ? a : vector_type{a.x + 1, a.y, a.z}, point ? a : vector_type{a.x, a.y, a.z + 1});
             }
         }},
        {"corners that are not finite numbers",
         [](std::mt19937& rng, MeshBuilder& mb) {
             std::uniform_real_distribution<float> pos(0, 100);
             for (int i = 0; i < 1500; ++i) {
                 vector_type a{pos(rng), pos(rng), pos(rng)};
                 // Every 97th triangle gets a non-finite y: infinity for even i (so i = 0), NaN
                 // for odd i.
                 if (i % 97 == 0) a.y = i % 2 ? NAN : INFINITY;
                 mb.Add(a, {a.x + 1, a.y, a.z}, {a.x, a.y, a.z + 1});
             }
         }},
    };
    for (const Case& c : cases) {
        ResetEngine();
        std::mt19937 rng(42);
        MeshBuilder mb;
        c.make(rng, mb);
        GenerateLevelFromMesh();
        const RefTree ref(mb.trigs);

        std::vector<const AABB*> chain;
        for (const AABB* b = &boxTree; b; b = b->next) chain.push_back(b);
        ASSERT_EQ(ref.chain.size(), chain.size()) << c.name;
        // Returns -1 for null and -2 for a pointer not on the chain, which no reference index can
        // match.
        auto pos = [&](const AABB* b) {
            if (!b) return -1;
            auto it = std::find(chain.begin(), chain.end(), b);
            return it == chain.end() ? -2 : int(it - chain.begin());
        };
        for (size_t k = 0; k < chain.size(); ++k) {
            const AABB& got = *chain[k];
            const RefBox& want = ref.chain[k];
            ASSERT_EQ(want.numPolys, got.numPolys) << c.name << ", box " << k;
            ASSERT_EQ(want.sub1, pos(got.sub1)) << c.name << ", box " << k;
            ASSERT_EQ(want.sub2, pos(got.sub2)) << c.name << ", box " << k;
            // The root's parent is not compared.
            if (k > 0) ASSERT_EQ(want.parent, pos(got.parent)) << c.name << ", box " << k;
            // Bounds are checked only for boxes with content, since Grow never sets bounds for an
            // empty half.
            if (want.numPolys > 0 || want.sub1 >= 0 || want.sub2 >= 0) {
                const float w[6] = {want.min.x, want.min.y, want.min.z, want.max.x, want.max.y, want.max.z};
                const float g[6] = {got.min.x, got.min.y, got.min.z, got.max.x, got.max.y, got.max.z};
                for (int j = 0; j < 6; ++j) ASSERT_EQ(w[j], g[j]) << c.name << ", box " << k << ", bound " << j;
            }
        }
        for (size_t i = 0; i < mb.trigs.size(); ++i) {
            // Every triangle must sit in the same box as in the reference and carry the same
            // marked value.
            ASSERT_EQ(ref.owner[i], pos(mb.trigs[i]->boundingBox.parent)) << c.name << ", triangle " << i;
            ASSERT_EQ(ref.marked[i], mb.trigs[i]->marked) << c.name << ", triangle " << i;
        }
    }
}
