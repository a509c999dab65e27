// The query index behind the collision searches gives what the plain walks
// give: the same triangles in list order for box and segment searches (on
// ordinary, seamed and hostile levels and on awkward queries), it follows
// every change of the level mesh, and the sphere test and the fall step
// come out bit for bit as with a walk over every edge and vertex.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "collision_fixture.h"
#include "world/KVE_Culling.h"
#include "world/KVE_Level.h"
#include "world/mesh_edit.h"
#include "world/query_bvh.h"
#include "world/tree_index.h"

using namespace colltest;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// What the walks give: clear the marks, walk the tree from the root, keep
// the triangles of marked boxes that pass the own-box test, in list order.
std::vector<level_triangle*> WalkBox(vector_type lo, vector_type hi) {
    ClearBoxMarks();
    RecursiveBoxCollision(&boxTree, lo, hi);
    std::vector<level_triangle*> out;
    for (level_triangle* t = baseLT.next; t; t = t->next)
        if (t->boundingBox.parent && t->boundingBox.parent->visible &&
            BoxesOverlap(t->boundingBox.min, t->boundingBox.max, lo, hi))
            out.push_back(t);
    return out;
}

std::vector<level_triangle*> WalkSegment(vector_type a, vector_type b) {
    ClearBoxMarks();
    RecursiveLineSegmentWorldCollision(&boxTree, a, b, nullptr);
    std::vector<level_triangle*> out;
    for (level_triangle* t = baseLT.next; t; t = t->next)
        if (t->boundingBox.parent && t->boundingBox.parent->visible &&
            SegmentTouchesBox(a, b, t->boundingBox.min, t->boundingBox.max))
            out.push_back(t);
    return out;
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(vector_type a, vector_type b) { return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z); }

class QueryIndexTest : public CollisionTest {};

// Levels the searches must agree on.
enum class LevelKind { Random, Terrain, Hostile, Slivers };

// Points on the slivers of the last Slivers level, for segments to aim at.
std::vector<vector_type> gSliverPoints;

// A grid of 1 x 1 cells over [0, n] in x and z at height 0: neighbouring
// triangles share edges, so many boxes touch exactly at their bounds.
void BuildFlatTerrain(int n) {
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
            AddQuad(V(float(x), 0, float(z)), V(float(x), 0, float(z + 1)), V(float(x + 1), 0, float(z + 1)),
                    V(float(x + 1), 0, float(z)));
}

float BuildLevel(LevelKind kind) {
    switch (kind) {
        case LevelKind::Random:
            return BuildRandomLevel(3000, 17);
        case LevelKind::Terrain:
            BuildFlatTerrain(24);
            GenerateLevelFromMesh();
            return 24.0f;
        case LevelKind::Hostile: {
            const float size = BuildRandomLevel(1500, 23);
            // Triangles with corners that are not finite numbers, and a
            // sliver whose box has no extent in y.
            AddTriangle(V(kNaN, 1, 1), V(2, 1, 1), V(1, 2, 1));
            AddTriangle(V(3, 1, 3), V(kNaN, 1, 3), V(3, 2, 3));
            AddTriangle(V(-kInf, 0.5f, 4), V(5, 0.5f, 4), V(5, 0.5f, 5));
            AddTriangle(V(6, 0.25f, 6), V(6, 0.25f, 6), V(7, 0.25f, 6));
            GenerateLevelFromMesh();
            return size;
        }
        case LevelKind::Slivers: {
            // Needles and slivers at every angle, whose segment test rounds
            // far from the exact answer: some nearly flat in one direction
            // (third corner a hair off the line of the other two), some with
            // the first corner far from the other two.
            const float size = BuildRandomLevel(1000, 53);
            std::mt19937 rng(59);
            std::uniform_real_distribution<float> unit(0.0f, 1.0f);
            gSliverPoints.clear();
            for (int i = 0; i < 400; ++i) {
                const vector_type c = V(size * unit(rng), 0.5f + 2 * unit(rng), size * unit(rng));
                const vector_type e = V(unit(rng) - 0.5f, unit(rng) - 0.5f, unit(rng) - 0.5f);
                const float hair = std::pow(10.0f, -2.0f - 5.0f * unit(rng));
                const vector_type off = V(hair * (unit(rng) - 0.5f), hair * (unit(rng) - 0.5f), hair * (unit(rng) - 0.5f));
                const vector_type p = V(c.x + 3 * e.x, c.y + 3 * e.y, c.z + 3 * e.z);
                const vector_type q = V(c.x - 3 * e.x + off.x, c.y - 3 * e.y + off.y, c.z - 3 * e.z + off.z);
                if (i % 2)
                    AddTriangle(c, p, q);
                else
                    AddTriangle(p, c, q);
                gSliverPoints.push_back(V(c.x + e.x * unit(rng), c.y + e.y * unit(rng), c.z + e.z * unit(rng)));
            }
            GenerateLevelFromMesh();
            return size;
        }
    }
    return 0;
}

TEST_F(QueryIndexTest, BoxAndSegmentSearchesGiveTheWalksTrianglesInListOrder) {
    for (LevelKind kind : {LevelKind::Random, LevelKind::Terrain, LevelKind::Hostile}) {
        SCOPED_TRACE(int(kind));
        ReturnToNothing(0);
        InitObjectList();
        const float size = BuildLevel(kind);
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        // Grid points, so that queries start, end and touch exactly at
        // triangle corners and box bounds.
        auto gridPoint = [&] { return V(float(int(size * unit(rng))), float(int(2 * unit(rng))), float(int(size * unit(rng)))); };
        auto anyPoint = [&] { return V(size * unit(rng), 3 * unit(rng) - 0.5f, size * unit(rng)); };
        std::vector<level_triangle*> found;
        size_t nonEmpty = 0;
        for (int q = 0; q < 300; ++q) {
            vector_type lo = q % 2 ? gridPoint() : anyPoint();
            vector_type hi = V(lo.x + 3 * unit(rng), lo.y + unit(rng), lo.z + 3 * unit(rng));
            if (q % 3 == 0) hi = V(std::floor(hi.x), std::floor(hi.y), std::floor(hi.z));
            CollectTrianglesInBox(lo, hi, &found);
            ASSERT_EQ(WalkBox(lo, hi), found) << "box " << q;
            nonEmpty += !found.empty();

            vector_type a = q % 2 ? gridPoint() : anyPoint();
            vector_type b = q % 4 < 2 ? anyPoint() : gridPoint();
            if (q % 5 == 0) b = V(a.x, a.y - 5, a.z);  // straight down, as "poke" below a mover
            if (q % 7 == 0) b = a;                     // no length
            CollectTrianglesOnSegment(a, b, &found);
            ASSERT_EQ(WalkSegment(a, b), found) << "segment " << q;
            nonEmpty += !found.empty();
        }
        EXPECT_GT(nonEmpty, 200u);

        // Queries with bounds or ends that are not finite numbers.
        const struct {
            vector_type a, b;
        } odd[] = {
            {V(-kInf, -kInf, -kInf), V(kInf, kInf, kInf)},
            {V(kNaN, 0, 0), V(5, 5, 5)},
            {V(0, -1, 0), V(kInf, 1, 3)},
            {V(1e30f, 1, 1), V(-1e30f, 1, 1)},
            // Beside the tree's root box, on the triangle reaching to -inf:
            // the walk never gets past the root.
            {V(-50, 0.25f, 3.5f), V(-40, 0.75f, 4.5f)},
        };
        for (const auto& c : odd) {
            CollectTrianglesInBox(c.a, c.b, &found);
            EXPECT_EQ(WalkBox(c.a, c.b), found);
            CollectTrianglesOnSegment(c.a, c.b, &found);
            EXPECT_EQ(WalkSegment(c.a, c.b), found);
        }
    }
}

// Runs `query` for every item, first through the query index, then with the
// tree's index dropped so that the searches walk the lists (the tree's marks
// for the triangles, every edge and vertex for the sphere test).
template <typename Item, typename Query>
auto IndexedAndWalked(const std::vector<Item>& items, Query query) {
    using Outcome = decltype(query(items[0]));
    std::vector<Outcome> indexed, walked;
    for (const Item& item : items) indexed.push_back(query(item));
    // The segment search keeps the boxes of a small level's hierarchy as
    // floats and of a large one's as steps: the same answers with steps.
    SetExactSegmentHierarchyLimit(0);
    for (size_t i = 0; i < items.size(); ++i) EXPECT_TRUE(query(items[i]) == indexed[i]) << "with steps, " << i;
    SetExactSegmentHierarchyLimit(kDefaultExactSegmentItems);
    InvalidateTreeIndex();
    for (const Item& item : items) walked.push_back(query(item));
    RebuildTreeIndex();
    return std::make_pair(indexed, walked);
}

// The nearest level hit of a segment ("poke").
struct SegmentOutcome {
    int hit = 0;
    float distance = 0;
    vector_type at{0, 0, 0}, normal{0, 0, 0};
    bool operator==(const SegmentOutcome& o) const {
        return hit == o.hit && SameBits(distance, o.distance) && SameBits(at, o.at) && SameBits(normal, o.normal);
    }
};

SegmentOutcome NearestOnSegment(vector_type a, vector_type b) {
    SegmentOutcome o;
    vecDistance = 65535.0f;
    gCollisionNormal = V(0, 0, 0);
    o.hit = CollideLineSegmentWorld(a, b, &o.at);
    o.distance = vecDistance;
    o.normal = gCollisionNormal;
    return o;
}

TEST_F(QueryIndexTest, NearestSegmentHitIsTheWalksOneOnSeamsAndTies) {
    editMode = 4;  // the game runs: the search goes through the tree
    for (LevelKind kind : {LevelKind::Random, LevelKind::Terrain, LevelKind::Hostile, LevelKind::Slivers}) {
        SCOPED_TRACE(int(kind));
        ReturnToNothing(0);
        InitObjectList();
        const float size = BuildLevel(kind);
        std::mt19937 rng(13);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<std::pair<vector_type, vector_type>> segments;
        for (int q = 0; q < 300; ++q) {
            // Straight down through grid corners and edges, where several
            // triangles are hit at the same distance; then any direction.
            const float x = float(int(size * unit(rng))), z = float(int(size * unit(rng)));
            vector_type a = V(x + (q % 3 == 1 ? 0.5f : 0.0f), 4, z), b = V(a.x, -4, a.z);
            if (q % 3 == 2) {
                a = V(size * unit(rng), 4 * unit(rng), size * unit(rng));
                b = V(a.x + 20 * unit(rng) - 10, a.y + 8 * unit(rng) - 6, a.z + 20 * unit(rng) - 10);
            }
            if (kind == LevelKind::Slivers && q % 3 == 1) {
                // Through a point on a sliver, from any side.
                const vector_type at = gSliverPoints[q % gSliverPoints.size()];
                const vector_type d = V(4 * unit(rng) - 2, 4 * unit(rng) - 2, 4 * unit(rng) - 2);
                a = V(at.x + d.x, at.y + d.y, at.z + d.z);
                b = V(at.x - d.x, at.y - d.y, at.z - d.z);
            }
            segments.push_back({a, b});
        }
        // Without length; reaching beyond where float searches have room.
        segments.push_back({V(0.5f, 0.5f, 0.5f), V(0.5f, 0.5f, 0.5f)});
        segments.push_back({V(1.5f, 4, 1.5f), V(1.5f, -1e20f, 1.5f)});
        const auto [indexed, walked] =
            IndexedAndWalked(segments, [](const auto& s) { return NearestOnSegment(s.first, s.second); });
        int hits = 0;
        for (size_t q = 0; q < segments.size(); ++q) {
            EXPECT_TRUE(indexed[q] == walked[q]) << "segment " << q;
            hits += indexed[q].hit;
        }
        EXPECT_GT(hits, 150);
        EXPECT_EQ(1, indexed.back().hit);
    }
    // A hit beyond the running nearest distance still counts as a hit.
    vecDistance = 0.5f;
    vector_type at{0, 0, 0};
    EXPECT_EQ(1, CollideLineSegmentWorld(V(0.5f, 4, 0.5f), V(0.5f, -4, 0.5f), &at));
    EXPECT_EQ(0.5f, vecDistance);
}

using Segments = std::vector<std::pair<vector_type, vector_type>>;

// Segments along the normal through the centre of every `every`-th level
// triangle, reaching d to either side, for each d.
Segments SegmentsThroughCentres(int every, std::initializer_list<float> reaches) {
    Segments segments;
    int k = 0;
    for (level_triangle* t = baseLT.next; t; t = t->next, ++k) {
        if (k % every) continue;
        const vector_type* p[3] = {&t->vertexPtrs[0]->pos, &t->vertexPtrs[1]->pos, &t->vertexPtrs[2]->pos};
        const vector_type c = V((p[0]->x + p[1]->x + p[2]->x) / 3, (p[0]->y + p[1]->y + p[2]->y) / 3,
                                (p[0]->z + p[1]->z + p[2]->z) / 3);
        const vector_type n = t->normal;
        for (float d : reaches)
            segments.push_back(
                {V(c.x + d * n.x, c.y + d * n.y, c.z + d * n.z), V(c.x - d * n.x, c.y - d * n.y, c.z - d * n.z)});
    }
    return segments;
}

// Expects the nearest hits of the search and of the walk to be the same on
// every segment; gives how many segments the walk finds a hit on and how
// many it finds none on.
std::pair<int, int> ExpectTheWalksHits(const Segments& segments) {
    const auto [indexed, walked] =
        IndexedAndWalked(segments, [](const auto& s) { return NearestOnSegment(s.first, s.second); });
    int hits = 0, misses = 0;
    for (size_t q = 0; q < segments.size(); ++q) {
        EXPECT_TRUE(indexed[q] == walked[q]) << "segment " << q;
        (walked[q].hit ? hits : misses) += 1;
    }
    return {hits, misses};
}

// Tree boxes need not lie inside the box they were split from: here some
// inner boxes are cut to half their extent, so that their children stick
// out. A short segment through a triangle ends inside the triangle's tree
// box; where that box sticks out of a cut box above it and the segment
// misses the cut box, the walk never reaches the triangle and there is no
// hit. The search may take a box holding an end of the segment as passed
// with everything above it only while that box lies inside all of them.
TEST_F(QueryIndexTest, ChildBoxesOutsideTheirParentsKeepTheWalksHits) {
    editMode = 4;
    ReturnToNothing(0);
    InitObjectList();
    BuildRandomLevel(3000, 17);
    std::vector<AABB*> inner;
    std::vector<AABB*> todo{&boxTree};
    while (!todo.empty()) {
        AABB* box = todo.back();
        todo.pop_back();
        if (!box || !(box->sub1 || box->sub2)) continue;
        inner.push_back(box);
        todo.push_back(box->sub1);
        todo.push_back(box->sub2);
    }
    ASSERT_GT(inner.size(), 20u);
    for (size_t i = 1; i < inner.size(); i += 2) {
        AABB* box = inner[i];
        switch (i % 3) {
            case 0: box->max.x = box->min.x + (box->max.x - box->min.x) / 2; break;
            case 1: box->max.y = box->min.y + (box->max.y - box->min.y) / 2; break;
            default: box->max.z = box->min.z + (box->max.z - box->min.z) / 2; break;
        }
    }
    RebuildTreeIndex();
    const auto [hits, hidden] = ExpectTheWalksHits(SegmentsThroughCentres(3, {0.01f}));
    // Both kinds are there: triangles the walk reaches and ones it does not.
    EXPECT_GT(hits, 100);
    EXPECT_GT(hidden, 20);
}

// A triangle's own box is mostly the bounds of its corners, but the walk
// tests whatever box the triangle holds. Here every other triangle's box is
// cut to a part of it or grown beyond its corners after the build: a
// segment through the triangle that misses the cut box gives no hit, and a
// hit beside the triangle's corners stays a hit only while the grown box
// is touched.
TEST_F(QueryIndexTest, OwnBoxesOtherThanTheCornersBoundsKeepTheWalksHits) {
    editMode = 4;
    ReturnToNothing(0);
    InitObjectList();
    BuildRandomLevel(3000, 41);
    int k = 0;
    for (level_triangle* t = baseLT.next; t; t = t->next, ++k) {
        AABB& own = t->boundingBox;
        const vector_type extent = V(own.max.x - own.min.x, own.max.y - own.min.y, own.max.z - own.min.z);
        switch (k % 4) {
            case 1:  // the lower quarter on its longest axis
                if (extent.x >= extent.y && extent.x >= extent.z) own.max.x = own.min.x + extent.x / 4;
                else if (extent.y >= extent.z) own.max.y = own.min.y + extent.y / 4;
                else own.max.z = own.min.z + extent.z / 4;
                break;
            case 3:  // grown on every side
                own.min = V(own.min.x - 0.5f, own.min.y - 0.5f, own.min.z - 0.5f);
                own.max = V(own.max.x + 0.5f, own.max.y + 0.5f, own.max.z + 0.5f);
                break;
            default:
                break;
        }
    }
    RebuildTreeIndex();
    const auto [hits, misses] = ExpectTheWalksHits(SegmentsThroughCentres(1, {0.01f, 2.0f}));
    EXPECT_GT(hits, 1000);
    EXPECT_GT(misses, 50);
}

// The segment-triangle test also counts a hit at the far corner p1 + p2 - p0
// of the parallelogram on two edges, which may lie outside the triangle's
// box: here the segment meets that corner of the first triangle at half its
// length, before it enters the triangle's box, and the second triangle's
// plane just after. The nearest hit is the corner, whichever triangle comes
// first in the list and on either side of the origin; also with small
// triangles off the segment beside each of the two, so that the search
// keeps the two apart.
TEST_F(QueryIndexTest, HitAtTheParallelogramCornerOutsideTheBoxIsStillTheNearest) {
    editMode = 4;
    for (float side : {1.0f, -1.0f}) {
        for (bool cornerFirst : {true, false}) {
            for (bool neighbours : {false, true}) {
                SCOPED_TRACE(testing::Message() << side << " " << cornerFirst << " " << neighbours);
                ReturnToNothing(0);
                InitObjectList();
                auto corner = [&] { AddTriangle(V(0, 0, 0), V(2 * side, 0, 0), V(2 * side, 2, 1)); };
                auto wall = [&] { AddTriangle(V(3.2f * side, 1, 0), V(3.2f * side, 3, 0), V(3.2f * side, 2, 2)); };
                if (cornerFirst) corner();
                wall();
                if (!cornerFirst) corner();
                for (int i = 0; neighbours && i < 3; ++i) {
                    const float x = (0.2f + 0.5f * i) * side, w = (3.3f + 0.1f * i) * side;
                    AddTriangle(V(x, 0.1f, 0.1f), V(x + 0.2f * side, 0.1f, 0.1f), V(x, 0.3f, 0.1f));
                    AddTriangle(V(w, -1, 0.1f), V(w, -0.8f, 0.1f), V(w, -1, 0.3f));
                }
                GenerateLevelFromMesh();
                const vector_type a = V(8 * side, 2, 2), b = V(0, 2, 0);
                const SegmentOutcome indexed = NearestOnSegment(a, b);
                InvalidateTreeIndex();
                const SegmentOutcome walked = NearestOnSegment(a, b);
                RebuildTreeIndex();
                EXPECT_TRUE(SameBits(V(4 * side, 2, 1), walked.at));
                EXPECT_TRUE(indexed == walked);
            }
        }
    }
}

// Where the segment a-b enters the box [lo, hi] (0 at a, 1 at b), or 2
// when it misses it.
double EntryOf(vector_type a, vector_type b, vector_type lo, vector_type hi) {
    double t0 = 0, t1 = 1;
    const double pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
    const double l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
    for (int k = 0; k < 3; ++k) {
        const double d = pb[k] - pa[k];
        if (d == 0) {
            if (pa[k] < l[k] || pa[k] > h[k]) return 2;
            continue;
        }
        const double n = (l[k] - pa[k]) / d, f = (h[k] - pa[k]) / d;
        t0 = std::max(t0, std::min(n, f));
        t1 = std::min(t1, std::max(n, f));
    }
    return t0 <= t1 ? t0 : 2;
}

// On slivers the segment-triangle test rounds so far that it reports hits
// well outside the triangle's box. Each case here is a sliver with such a
// hit on the way to its box and a small wall between the hit and the box:
// the sliver's hit is the nearest, although its box lies beyond the wall.
TEST_F(QueryIndexTest, SliverHitsOutsideTheirBoxesStayTheNearest) {
    editMode = 4;
    std::mt19937 rng(61);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<std::pair<vector_type, vector_type>> segments;
    for (int tries = 0; segments.size() < 12 && tries < 1000000; ++tries) {
        const vector_type base = V(20.0f * float(segments.size()), 0, 0);
        const vector_type c = V(base.x + 10 * unit(rng), unit(rng), 10 * unit(rng));
        const vector_type e = V(unit(rng) - 0.5f, unit(rng) - 0.5f, unit(rng) - 0.5f);
        const float hair = std::pow(10.0f, -3.0f - 4.0f * unit(rng));
        vector_type corners[3] = {c, V(c.x + 3 * e.x, c.y + 3 * e.y, c.z + 3 * e.z),
                                  V(c.x - 3 * e.x + hair * (unit(rng) - 0.5f), c.y - 3 * e.y + hair * (unit(rng) - 0.5f),
                                    c.z - 3 * e.z + hair * (unit(rng) - 0.5f))};
        if (tries % 2) std::swap(corners[0], corners[1]);
        const vector_type at = V(c.x + e.x * unit(rng), c.y + e.y * unit(rng), c.z + e.z * unit(rng));
        const vector_type d = V(4 * unit(rng) - 2, 4 * unit(rng) - 2, 4 * unit(rng) - 2);
        vector_type a = V(at.x + d.x, at.y + d.y, at.z + d.z), b = V(at.x - d.x, at.y - d.y, at.z - d.z);
        vector_type hit;
        if (LineSegmentCollidesWithTriangle(corners, &a, &b, &hit) != 1) continue;
        vector_type lo = corners[0], hi = corners[0];
        for (const vector_type& p : corners) {
            lo = V(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = V(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        const double length = vectorDistance(a, b);
        const double tHit = vectorDistance(a, hit) / length, tBox = EntryOf(a, b, lo, hi);
        if (tBox > 1 || tBox - tHit < 0.02) continue;
        // A wall across the segment halfway between the hit and the box.
        const float t = float(0.5 * (tHit + tBox));
        const vector_type m = V(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z));
        vector_type dir = V(b.x - a.x, b.y - a.y, b.z - a.z);
        vector_type side = CrossProduct(dir, std::fabs(dir.x) < std::fabs(dir.y) ? V(1, 0, 0) : V(0, 1, 0));
        Normalize(&side);
        vector_type up = CrossProduct(dir, side);
        Normalize(&up);
        const float r = 0.05f;
        AddTriangle(corners[0], corners[1], corners[2]);
        AddTriangle(V(m.x + r * up.x, m.y + r * up.y, m.z + r * up.z),
                    V(m.x + r * side.x - r * up.x, m.y + r * side.y - r * up.y, m.z + r * side.z - r * up.z),
                    V(m.x - r * side.x - r * up.x, m.y - r * side.y - r * up.y, m.z - r * side.z - r * up.z));
        segments.push_back({a, b});
    }
    ASSERT_EQ(12u, segments.size());
    GenerateLevelFromMesh();
    const auto [indexed, walked] =
        IndexedAndWalked(segments, [](const auto& s) { return NearestOnSegment(s.first, s.second); });
    for (size_t q = 0; q < segments.size(); ++q) EXPECT_TRUE(indexed[q] == walked[q]) << "segment " << q;
}

TEST_F(QueryIndexTest, SearchesFollowEveryChangeOfTheLevelMesh) {
    std::vector<level_triangle*> found;
    const vector_type lo = V(-1, -1, -1), hi = V(1, 1, 1);
    AddFloor(0.0f, 0.5f);
    GenerateLevelFromMesh();
    CollectTrianglesInBox(lo, hi, &found);
    ASSERT_EQ(2u, found.size());

    // Triangles added by a further load come first once the level is rebuilt.
    AddTriangle(V(0, 0.5f, 0), V(0, 0.5f, 0.5f), V(0.5f, 0.5f, 0));
    GenerateLevelFromMesh();
    CollectTrianglesInBox(lo, hi, &found);
    EXPECT_EQ(WalkBox(lo, hi), found);
    EXPECT_EQ(3u, found.size());
    CollectTrianglesOnSegment(V(0.1f, 2, 0.1f), V(0.1f, -2, 0.1f), &found);
    EXPECT_EQ(WalkSegment(V(0.1f, 2, 0.1f), V(0.1f, -2, 0.1f)), found);
    EXPECT_EQ(3u, found.size());

    // The vertex and line instructions rebuild the level too.
    SelectMeshVertexAt(nullptr);
    for (vector_type p : {V(0.2f, -0.5f, 0.2f), V(0.2f, -0.5f, 0.4f), V(0.4f, -0.5f, 0.2f), V(0.2f, -0.5f, 0.2f)}) {
        LineToMeshVertexAt(p);
        GenerateLevelFromMesh();
    }
    CollectTrianglesInBox(lo, hi, &found);
    EXPECT_EQ(WalkBox(lo, hi), found);
    EXPECT_EQ(4u, found.size());

    // Leaving the level frees the triangles; the searches find nothing and
    // touch none of the freed records.
    ReturnToNothing(0);
    CollectTrianglesInBox(lo, hi, &found);
    EXPECT_TRUE(found.empty());
    CollectTrianglesOnSegment(V(0.1f, 2, 0.1f), V(0.1f, -2, 0.1f), &found);
    EXPECT_TRUE(found.empty());
    vector_type at{0, 0, 0};
    EXPECT_EQ(0, StandardObjectCollision(nullptr, V(0, -3, 0), nullptr, &at, nullptr));

    // A new level after it.
    AddFloor(0.25f, 0.5f);
    GenerateLevelFromMesh();
    CollectTrianglesInBox(lo, hi, &found);
    EXPECT_EQ(WalkBox(lo, hi), found);
    EXPECT_EQ(2u, found.size());
}

// Everything the sphere test reports.
struct SphereOutcome {
    int result = 0;
    vector_type toContact{0, 0, 0}, at{0, 0, 0}, slide{0, 0, 0}, normal{0, 0, 0};
    human_being* hit = nullptr;
    bool operator==(const SphereOutcome& o) const {
        return result == o.result && SameBits(toContact, o.toContact) && SameBits(at, o.at) &&
               SameBits(slide, o.slide) && SameBits(normal, o.normal) && hit == o.hit;
    }
};

SphereOutcome Sphere(human_being* mover, vector_type dir) {
    SphereOutcome o;
    gHitPerson = nullptr;
    gCollisionNormal = V(0, 0, 0);
    o.result = StandardObjectCollision(mover, dir, &o.toContact, &o.at, &o.slide);
    o.normal = gCollisionNormal;
    o.hit = gHitPerson;
    return o;
}

// Loose edges and vertices above the level (x and z in [0, 8], y in [10,
// 14]), where the sphere test meets no triangle and falls back to them; one
// vertex and one edge end are not finite numbers.
constexpr float kLooseSide = 8.0f;
void AddLooseEdgesAndVertices(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto vert = [&](vector_type p) {
        mesh_vert* v = NewEmptyMeshVert(p);
        AppendMeshVerts(v);
        return v;
    };
    for (int i = 0; i < 600; ++i) {
        const vector_type a = V(kLooseSide * unit(rng), 10 + 4 * unit(rng), kLooseSide * unit(rng));
        mesh_vert* va = vert(a);
        mesh_vert* vb = vert(V(a.x + 2 * unit(rng) - 1, a.y + 2 * unit(rng) - 1, a.z + 2 * unit(rng) - 1));
        AppendMeshEdges(NewMeshEdge(va, vb));
        vert(V(kLooseSide * unit(rng), 10 + 4 * unit(rng), kLooseSide * unit(rng)));
    }
    mesh_vert* bad = vert(V(kNaN, 12, 1));
    AppendMeshEdges(NewMeshEdge(bad, vert(V(1, 12, 1))));
}

TEST_F(QueryIndexTest, SphereTestMatchesTheWalkOverEveryEdgeAndVertex) {
    const float size = BuildRandomLevel(2000, 29);
    AddLooseEdgesAndVertices(31);
    GenerateLevelFromMesh();
    human_being* object = AddObject(V(1, 1, 1), V(0.4f, 0.4f, 0.4f), 0.4f, 0.4f);
    std::mt19937 rng(37);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    struct Move {
        human_being* mover;
        vector_type pos, dir;
        bool loose;
    };
    std::vector<Move> moves;
    for (int q = 0; q < 400; ++q) {
        // Half the moves among the loose edges, half near the level's triangles.
        const bool loose = q % 2;
        const float side = loose ? kLooseSide : size;
        const vector_type pos = V(side * unit(rng), loose ? 9 + 6 * unit(rng) : 4 * unit(rng), side * unit(rng));
        const vector_type dir = V(2 * unit(rng) - 1, -3 * unit(rng), 2 * unit(rng) - 1);
        moves.push_back(Move{q % 3 ? object : nullptr, pos, dir, loose});
    }
    const auto [indexed, walked] = IndexedAndWalked(moves, [](const Move& m) {
        if (m.mover) {
            m.mover->xpos = m.pos.x;
            m.mover->ypos = m.pos.y;
            m.mover->zpos = m.pos.z;
        } else {
            playerPos = m.pos;
        }
        return Sphere(m.mover, m.dir);
    });
    int edgeOrVertexContacts = 0, contacts = 0;
    for (size_t q = 0; q < moves.size(); ++q) {
        EXPECT_TRUE(indexed[q] == walked[q]) << "move " << q;
        contacts += indexed[q].result;
        edgeOrVertexContacts += indexed[q].result && moves[q].loose;
    }
    EXPECT_GT(edgeOrVertexContacts, 40);
    EXPECT_GT(contacts, 100);
}

TEST_F(QueryIndexTest, FallStepsLandWhereTheWalkLandsThem) {
    const float size = BuildRandomLevel(2000, 41);
    AddLooseEdgesAndVertices(43);
    GenerateLevelFromMesh();
    std::mt19937 rng(47);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<human_being*> fallers;
    for (int i = 0; i < 40; ++i) {
        // Half of them over the loose edges and vertices.
        const float side = i % 2 ? kLooseSide : size;
        human_being* h = AddObject(V(side * unit(rng), 3 + 12 * unit(rng), side * unit(rng)), V(0.3f, 0.3f, 0.3f),
                                   0.3f, 0.3f);
        h->objectType = 2;  // not met by the other fallers' spheres
        fallers.push_back(h);
    }
    std::vector<vector_type> starts;
    for (human_being* h : fallers) starts.push_back(V(h->xpos, h->ypos, h->zpos));
    // Each faller falls for up to three seconds in 50 ms steps, once with the
    // index and once walking every edge and vertex.
    auto fallAll = [&](bool walk) {
        std::vector<vector_type> ends;
        for (size_t i = 0; i < fallers.size(); ++i) {
            human_being* h = fallers[i];
            h->xpos = starts[i].x;
            h->ypos = starts[i].y;
            h->zpos = starts[i].z;
            h->fall = 1.0f;
            h->fallStartTime = 0;
            if (walk) InvalidateTreeIndex();
            for (gCurrentTime = 50; gCurrentTime <= 3000 && h->fall > 0.0f; gCurrentTime += 50) ObjectFallStep(h);
            if (walk) RebuildTreeIndex();
            ends.push_back(V(h->xpos, h->ypos, h->zpos));
        }
        return ends;
    };
    const std::vector<vector_type> indexed = fallAll(false);
    const std::vector<vector_type> walked = fallAll(true);
    int landed = 0;
    for (size_t i = 0; i < fallers.size(); ++i) {
        EXPECT_TRUE(SameBits(indexed[i], walked[i])) << "faller " << i;
        landed += indexed[i].y > -5.0f;
    }
    EXPECT_GT(landed, 20);
}

}  // namespace
