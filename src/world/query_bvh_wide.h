// A wide bounding-volume hierarchy for segment and box searches: every node
// holds the boxes of up to eight children side by side (one coordinate of
// four children in a row, two rows per coordinate), so that two passes of
// four-lane float arithmetic test a segment against all of them and a search
// goes through half as many levels as with two children per node. A child
// is an inner node or a single item. Built by collapsing a binary hierarchy;
// items keep the binary one's leaf order, so callers can keep their
// per-item data in that order.
#pragma once

#include <emmintrin.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "world/query_bvh.h"
#include "world/query_bvh_pages.h"

// The segment a + t·(b - a), t in [0, 1], against four boxes at a time,
// each grown by margin on every side (the margin must stay far above the
// rounding of float arithmetic on the coordinates involved, relative 1e-6
// and more).
struct SegmentSlabs {
    int nearSide[3];  // per axis: 1 when the segment runs towards lower values
    // Per axis: the near and far planes of a grown box (lower bound - margin
    // or upper bound + margin, by the direction of travel) as offsets from a,
    // and 1 / direction (a finite stand-in for 1/0 keeps the products free of
    // 0·inf).
    __m128 originNear[3], originFar[3], inv[3];

    SegmentSlabs(const double a[3], const double b[3], double margin) {
        for (int k = 0; k < 3; ++k) {
            const double d = b[k] - a[k];
            double i = d != 0.0 ? 1.0 / d : double(FLT_MAX);
            if (std::fabs(i) > double(FLT_MAX)) i = i < 0 ? -double(FLT_MAX) : double(FLT_MAX);
            const bool forward = i >= 0.0;
            nearSide[k] = forward ? 0 : 1;
            originNear[k] = _mm_set1_ps(float(forward ? a[k] + margin : a[k] - margin));
            originFar[k] = _mm_set1_ps(float(forward ? a[k] - margin : a[k] + margin));
            inv[k] = _mm_set1_ps(float(i));
        }
    }
    // Bit c set when the segment meets grown box c (lo[k][c], hi[k][c]) at a
    // parameter up to reach; entry[c] receives the parameter where it enters.
    int Test(const float* const lo[3], const float* const hi[3], float reach, float entry[4]) const {
        __m128 tNear = _mm_setzero_ps(), tFar = _mm_set1_ps(reach);
        for (int k = 0; k < 3; ++k) {
            const float* nearPlane = nearSide[k] ? hi[k] : lo[k];
            const float* farPlane = nearSide[k] ? lo[k] : hi[k];
            tNear = _mm_max_ps(tNear, _mm_mul_ps(_mm_sub_ps(_mm_load_ps(nearPlane), originNear[k]), inv[k]));
            tFar = _mm_min_ps(tFar, _mm_mul_ps(_mm_sub_ps(_mm_load_ps(farPlane), originFar[k]), inv[k]));
        }
        _mm_storeu_ps(entry, tNear);
        return _mm_movemask_ps(_mm_cmple_ps(tNear, tFar));
    }
};

class WideBoxHierarchy {
public:
    // Builds over boxes[i] with item numbers items[i] (below 2^31; finite
    // coordinates only). leafOrder receives the item numbers in the order in
    // which the items lie in the hierarchy, near ones close together:
    // callers keep their per-item data in that order and then renumber the
    // items with Renumber.
    void Build(const std::vector<QueryItemBox>& boxes, const std::vector<uint32_t>& items,
               std::vector<uint32_t>* leafOrder);
    // Replaces every item number n by number(n) (below 2^31).
    template <typename Number>
    void Renumber(Number number) {
        for (Node& node : nodes_)
            for (uint32_t& child : node.child)
                if (child != kNone && (child & kItem)) child = kItem | number(child & ~kItem);
    }
    void Clear();
    bool Empty() const { return nodes_.empty(); }
    size_t MemoryBytes() const { return nodes_.capacity() * sizeof(Node); }

    // Appends the numbers of the items whose box overlaps [lo, hi], bounds
    // included (the comparisons of ix_box_box_aligned, on the same floats).
    void CollectOverlapping(const float lo[3], const float hi[3], std::vector<uint32_t>* out) const;

    // The items whose box, grown by margin on every side, the segment
    // a + t·(b - a), t in [0, 1], meets, roughly nearest first:
    // visit(item) is called for each and returns the parameter beyond which
    // nothing is wanted any more; items and nodes the segment enters later
    // are skipped. prefetch(item) is called for the items of a node before
    // any of them is visited, so that their data can be asked for early.
    // The margin must stay far above the rounding of float arithmetic on the
    // coordinates involved (relative 1e-6 and more).
    template <typename Visit, typename Prefetch>
    void VisitAlongSegment(const double a[3], const double b[3], double margin, Visit visit, Prefetch prefetch) const;

    // For the walks (WalkAlongSegment).
    int Hits(uint32_t at, const SegmentSlabs& slabs, float reach, float* entry) const {
        const Node& node = nodes_[at];
        int mask = 0;
        for (int row = 0; row < kWidth; row += 4) {
            const float* lo[3] = {node.lo[0] + row, node.lo[1] + row, node.lo[2] + row};
            const float* hi[3] = {node.hi[0] + row, node.hi[1] + row, node.hi[2] + row};
            mask |= slabs.Test(lo, hi, reach, entry + row) << row;
        }
        return mask & node.used;
    }
    int Items(uint32_t at) const { return nodes_[at].items; }
    uint32_t Child(uint32_t at, int c) const { return nodes_[at].child[c] & ~kItem; }
    void PrefetchNode(uint32_t at) const {
        for (size_t line = 0; line < sizeof(Node); line += 64)
            __builtin_prefetch(reinterpret_cast<const char*>(&nodes_[at]) + line);
    }

    // The nodes' boxes and children, for other layouts of the same
    // hierarchy: node count, and per node and child: whether it is there,
    // whether it is an item, its number (item or node), its box.
    size_t NodeCount() const { return nodes_.size(); }
    bool Used(uint32_t at, int c) const { return (nodes_[at].used >> c) & 1; }
    bool IsItem(uint32_t at, int c) const { return (nodes_[at].items >> c) & 1; }
    float ChildLo(uint32_t at, int c, int axis) const { return nodes_[at].lo[axis][c]; }
    float ChildHi(uint32_t at, int c, int axis) const { return nodes_[at].hi[axis][c]; }

private:
    static constexpr uint32_t kItem = 0x80000000u;  // child is item (slot in the low bits)
    static constexpr uint32_t kNone = 0xffffffffu;  // no child (its box holds nothing)
public:
    static constexpr int kWidth = 8;  // children per node: two rows of four lanes

private:
    struct alignas(64) Node {
        float lo[3][kWidth], hi[3][kWidth];  // [axis][child]
        uint32_t child[kWidth];
        int used;   // bit c set when child c is there
        int items;  // bit c set when child c is an item
    };
    std::vector<Node, querymem::HugePageAllocator<Node>> nodes_;

public:
    // A node is no deeper than the binary node it was made from, and each
    // visit leaves at most kWidth - 1 children more on the stack.
    static constexpr int kStackSize = (kWidth - 1) * BoxHierarchy::kMaxDepth + 8;
};

// The walk of a wide hierarchy along a segment, nearest first (see
// WideBoxHierarchy::VisitAlongSegment). Tree gives, for node `at`:
// Hits(at, slabs, reach, entry), the children (bit c) whose box the
// segment meets up to reach, with their entry parameters; Child(at, c),
// the child's node number, or its item number when bit c of Items(at) is
// set; PrefetchNode(at), asking for a node's data ahead. The root is node 0.
template <typename Tree, typename Visit, typename Prefetch>
void WalkAlongSegment(const Tree& tree, const SegmentSlabs& slabs, Visit visit, Prefetch prefetch) {
    constexpr int kWidth = WideBoxHierarchy::kWidth;
    struct Pending {
        uint32_t node;
        float entry;
    };
    Pending stack[WideBoxHierarchy::kStackSize];
    int top = 0;
    stack[top++] = Pending{0, 0.0f};
    float reach = 1.0f;
    while (top > 0) {
        const Pending p = stack[--top];
        if (p.entry > reach) continue;
        uint32_t at = p.node;
        // Down the tree from `at`: into the nearest child while there is
        // one, the others onto the stack.
        for (;;) {
            alignas(16) float entry[kWidth];
            const int mask = tree.Hits(at, slabs, reach, entry);
            const int items = tree.Items(at);
            const int itemMask = mask & items;
            const int innerMask = mask & ~items;
            // Ask for the items' data at once (inner children are asked for
            // below, as they are stacked).
            for (int m = itemMask; m; m &= m - 1) prefetch(tree.Child(at, __builtin_ctz(unsigned(m))));
            for (int m = itemMask; m; m &= m - 1) {
                const int c = __builtin_ctz(unsigned(m));
                if (entry[c] <= reach) {
                    const float wanted = visit(tree.Child(at, c));
                    if (wanted < reach) reach = wanted;
                }
            }
            if (!innerMask) break;
            if (!(innerMask & (innerMask - 1))) {  // one inner child: go straight on
                const int c = __builtin_ctz(unsigned(innerMask));
                if (entry[c] > reach) break;
                at = tree.Child(at, c);
                continue;
            }
            // Several: the farther ones onto the stack, farthest deepest,
            // and on into the nearest.
            Pending inner[kWidth];
            int innerCount = 0;
            for (int m = innerMask; m; m &= m - 1) {
                const int c = __builtin_ctz(unsigned(m));
                if (entry[c] > reach) continue;
                int i = innerCount++;
                while (i > 0 && inner[i - 1].entry < entry[c]) {
                    inner[i] = inner[i - 1];
                    --i;
                }
                inner[i] = Pending{tree.Child(at, c), entry[c]};
            }
            if (!innerCount) break;
            // The farther ones are mostly visited too, after the nearest's
            // subtree: asked for now, they arrive meanwhile.
            for (int i = 0; i < innerCount - 1; ++i) {
                tree.PrefetchNode(inner[i].node);
                stack[top++] = inner[i];
            }
            at = inner[innerCount - 1].node;
        }
    }
}

template <typename Visit, typename Prefetch>
void WideBoxHierarchy::VisitAlongSegment(const double a[3], const double b[3], double margin, Visit visit,
                                         Prefetch prefetch) const {
    if (nodes_.empty()) return;
    WalkAlongSegment(*this, SegmentSlabs(a, b, margin), visit, prefetch);
}
