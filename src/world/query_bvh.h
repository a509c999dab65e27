// Query acceleration for the level's collision searches: a bounding-volume
// hierarchy over item boxes (level triangles, mesh edges, mesh vertices)
// with tight node bounds, and the level-side searches built on it.
//
// The searches return exactly what the plain walks return: every hierarchy
// search is a superset filter, the exact tests of the walks (own-box tests,
// the box tree's marks, the distance tests) are applied to what it finds,
// and the result is put back into list order.
#pragma once

#include <cstdint>
#include <algorithm>
#include <utility>
#include <vector>

#include "KVE.h"

struct level_triangle;
struct mesh_edge;
struct mesh_vert;

struct QueryItemBox {
    float min[3], max[3];
};

class BoxHierarchy {
public:
    // Builds over boxes[i] with ids[i] (finite coordinates only), at most
    // leafItems items per leaf. Without itemBoxes the items' own boxes are
    // not kept, and the searches give every item of a leaf they accept (a
    // superset, for callers that test the items themselves anyway).
    void Build(const std::vector<QueryItemBox>& boxes, const std::vector<uint32_t>& ids, uint32_t leafItems = 4,
               bool itemBoxes = true);
    void Clear();
    bool Empty() const { return pairs_.empty(); }
    // Appends the ids of the items whose box overlaps [lo, hi], bounds
    // included (the comparison of ix_box_box_aligned, on the same floats).
    void CollectOverlapping(const float lo[3], const float hi[3], std::vector<uint32_t>* out) const;
    // Appends the ids of the items whose box, grown by margin on every side,
    // the segment a-b meets. The margin absorbs the rounding of the
    // float segment-box tests the caller applies afterwards.
    void CollectNearSegment(const double a[3], const double b[3], double margin, std::vector<uint32_t>* out) const;
    size_t MemoryBytes() const {
        return pairs_.capacity() * sizeof(NodePair) + boxes_.capacity() * sizeof(QueryItemBox) +
               ids_.capacity() * sizeof(uint32_t);
    }
    // The items in leaf order (callers keep their own data in this order, so
    // that a leaf's items lie side by side).
    size_t Size() const { return ids_.size(); }
    uint32_t IdAt(uint32_t slot) const { return ids_[slot]; }
    // The item box at a slot (when the item boxes are kept).
    const QueryItemBox& BoxAt(uint32_t slot) const { return boxes_[slot]; }

    struct Node {
        float min[3], max[3];
        uint32_t start;  // inner node: index of the first of its two children; leaf: first item
        uint32_t count;  // 0 for an inner node
    };
    // The nodes, for building other layouts from this one: the root is node
    // 0, an inner node's children are nodes start and start + 1.
    const Node& NodeAt(uint32_t i) const { return At(i); }
    // Calls leaf(node) for every leaf, in leaf order.
    template <typename Leaf>
    void ForEachLeaf(Leaf leaf) const {
        if (!pairs_.empty()) ForEachLeafBelow(0, [&](uint32_t i) { leaf(At(i)); });
    }
    // Calls leaf(i) with the number of every leaf below node i, in leaf
    // order (paths are at most kMaxDepth long).
    template <typename Leaf>
    void ForEachLeafBelow(uint32_t i, const Leaf& leaf) const {
        const Node& node = At(i);
        if (node.count) {
            leaf(i);
            return;
        }
        ForEachLeafBelow(node.start, leaf);
        ForEachLeafBelow(node.start + 1, leaf);
    }
    // The number of items below each node, by node number.
    std::vector<uint32_t> ItemsBelowEach() const;

private:
    // Two children share one cache line: node i is pairs_[i / 2].child[i % 2];
    // the root is node 0 and node 1 is unused.
    struct alignas(64) NodePair {
        Node child[2];
    };
    std::vector<NodePair> pairs_;
    Node& At(uint32_t i) { return pairs_[i >> 1].child[i & 1]; }
    const Node& At(uint32_t i) const { return pairs_[i >> 1].child[i & 1]; }
    std::vector<QueryItemBox> boxes_;  // item boxes in leaf order (or none)
    std::vector<uint32_t> ids_;        // item ids in leaf order

public:
    // Longest path from the root; the traversal stacks are this deep.
    static constexpr int kMaxDepth = 128;

    // The segment a + t·(b - a), t in [0, 1], against boxes grown by margin.
    struct SegmentProbe {
        double a[3], inv[3];
        double margin;
        SegmentProbe(const double pa[3], const double pb[3], double m) : margin(m) {
            for (int k = 0; k < 3; ++k) {
                a[k] = pa[k];
                const double d = pb[k] - pa[k];
                // A finite stand-in for 1/0 keeps the products free of 0·inf.
                inv[k] = d != 0.0 ? 1.0 / d : 1e300;
            }
        }
        // The parameter where the segment enters the grown box, or -1 when it misses it.
        double Entry(const float lo[3], const float hi[3]) const {
            double t0 = 0.0, t1 = 1.0;
            for (int k = 0; k < 3; ++k) {
                const double n = (double(lo[k]) - margin - a[k]) * inv[k];
                const double f = (double(hi[k]) + margin - a[k]) * inv[k];
                t0 = std::max(t0, std::min(n, f));
                t1 = std::min(t1, std::max(n, f));
            }
            return t0 <= t1 ? t0 : -1.0;
        }
        template <typename B>
        double Entry(const B& b) const {
            return Entry(b.min, b.max);
        }
        double Entry(const vector_type& lo, const vector_type& hi) const {
            const float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
            return Entry(l, h);
        }
    };
};

// ---------------------------------------------------------------------------
// The level's searches. The hierarchies are built on the first search after
// the box tree was rebuilt and dropped whenever the tree is rebuilt or freed
// (every change of the level mesh goes through one of the two). When the box
// tree has no index (between a teardown and the next build) the searches
// report that they cannot answer and the callers walk the lists.
// ---------------------------------------------------------------------------

// Forgets the hierarchies (the box tree's index calls it whenever the tree is
// rebuilt or freed).
void DropLevelQueries();

// Segment searches whose hierarchy holds up to `items` entries keep its
// boxes as floats, larger ones as 8-bit steps (half the memory, more work
// per node); the hierarchies are built again on their next use. Tests set
// it to reach both layouts.
constexpr size_t kDefaultExactSegmentItems = 65536;
void SetExactSegmentHierarchyLimit(size_t items);

// The triangles that a box walk of the tree (RecursiveBoxCollision) marks and
// whose own box overlaps [lo, hi], in list order. False when the search
// cannot answer.
bool QueryTrianglesInBox(vector_type lo, vector_type hi, std::vector<level_triangle*>* out);
// The corners (three in a row) of those of the triangles QueryTrianglesInBox
// gives that have all three corners, in list order. False when the search
// cannot answer.
bool QueryTriangleCornersInBox(vector_type lo, vector_type hi, std::vector<const vector_type*>* out);
// The same for the segment walk (RecursiveLineSegmentWorldCollision) and
// triangles whose own box the segment touches.
bool QueryTrianglesOnSegment(vector_type a, vector_type b, std::vector<level_triangle*>* out);
// The level hits of the segment search as CollideLineSegmentWorld counts
// them: triangles the search gives on which LineSegmentCollidesWithTriangle
// returns 1. Found nearest first, so that triangles beyond the nearest hit
// need no test.
struct SegmentLevelHit {
    bool any = false;      // some triangle was hit
    bool nearest = false;  // the fields below are set
    float distance = 0;    // of the nearest hit from a
    vector_type point{0, 0, 0};
    vector_type normal{0, 0, 0};  // `normal` of the triangle hit
};
// False when the search cannot answer.
bool NearestLevelHitOnSegment(vector_type a, vector_type b, SegmentLevelHit* hit);

// Bytes held by the level's query structures built so far: the triangles'
// box search (with the copies of the tree's shape and of the corners), the
// segment search, and the mesh edges' and vertices' search.
struct LevelQueryMemory {
    size_t triangles = 0, segments = 0, points = 0;
};
LevelQueryMemory LevelQueriesMemory();

// Every mesh edge and every mesh vertex that may lie within r of p (a
// superset of those that do), each in list order. False when the search
// cannot answer.
bool QueryMeshPointsNear(vector_type p, float r, std::vector<mesh_edge*>* edges, std::vector<mesh_vert*>* verts);
