// A four-wide bounding-volume hierarchy for segment searches: every node
// holds the boxes of up to four children side by side (one coordinate of all
// four in a row), so that one pass of four-lane float arithmetic tests a
// segment against all of them. A child is an inner node or a single item.
// Built by collapsing a binary hierarchy; items keep the binary one's leaf
// order, so callers can keep their per-item data in that order.
#pragma once

#include <emmintrin.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "world/query_bvh.h"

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

private:
    static constexpr uint32_t kItem = 0x80000000u;  // child is item (slot in the low bits)
    static constexpr uint32_t kNone = 0xffffffffu;  // no child (its box holds nothing)
    struct alignas(64) Node {
        float lo[3][4], hi[3][4];  // [axis][child]
        uint32_t child[4];
        int used;  // bit c set when child c is there
    };
    std::vector<Node> nodes_;

public:
    static constexpr int kStackSize = 3 * BoxHierarchy::kMaxDepth + 8;
};

template <typename Visit, typename Prefetch>
void WideBoxHierarchy::VisitAlongSegment(const double a[3], const double b[3], double margin, Visit visit,
                                         Prefetch prefetch) const {
    if (nodes_.empty()) return;
    // Per axis: the near and far planes of a grown box (lower bound - margin
    // or upper bound + margin, by the direction of travel) as offsets from a,
    // and 1 / direction (a finite stand-in for 1/0 keeps the products free of
    // 0·inf).
    int nearSide[3];
    __m128 originNear[3], originFar[3], inv[3];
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
    struct Pending {
        uint32_t node;
        float entry;
    };
    Pending stack[kStackSize];
    int top = 0;
    stack[top++] = Pending{0, 0.0f};
    float reach = 1.0f;
    const __m128 zero = _mm_setzero_ps();
    while (top > 0) {
        const Pending p = stack[--top];
        if (p.entry > reach) continue;
        const Node& node = nodes_[p.node];
        __m128 tNear = zero, tFar = _mm_set1_ps(reach);
        for (int k = 0; k < 3; ++k) {
            const float* nearPlane = nearSide[k] ? node.hi[k] : node.lo[k];
            const float* farPlane = nearSide[k] ? node.lo[k] : node.hi[k];
            tNear = _mm_max_ps(tNear, _mm_mul_ps(_mm_sub_ps(_mm_load_ps(nearPlane), originNear[k]), inv[k]));
            tFar = _mm_min_ps(tFar, _mm_mul_ps(_mm_sub_ps(_mm_load_ps(farPlane), originFar[k]), inv[k]));
        }
        int mask = _mm_movemask_ps(_mm_cmple_ps(tNear, tFar)) & node.used;
        if (!mask) continue;
        alignas(16) float entry[4];
        _mm_store_ps(entry, tNear);
        // Ask for everything the children lead to at once.
        for (int c = 0; c < 4; ++c) {
            if (!(mask & (1 << c))) continue;
            const uint32_t child = node.child[c];
            if (child & kItem) {
                prefetch(child & ~kItem);
            } else {
                __builtin_prefetch(&nodes_[child]);
                __builtin_prefetch(reinterpret_cast<const char*>(&nodes_[child]) + 64);
            }
        }
        // Items now, inner nodes onto the stack with the nearest on top.
        Pending inner[4];
        int innerCount = 0;
        for (int c = 0; c < 4; ++c) {
            if (!(mask & (1 << c))) continue;
            const uint32_t child = node.child[c];
            if (child & kItem) {
                if (entry[c] <= reach) {
                    const float wanted = visit(child & ~kItem);
                    if (wanted < reach) reach = wanted;
                }
            } else {
                int at = innerCount++;
                while (at > 0 && inner[at - 1].entry < entry[c]) {
                    inner[at] = inner[at - 1];
                    --at;
                }
                inner[at] = Pending{child, entry[c]};
            }
        }
        for (int i = 0; i < innerCount; ++i)
            if (inner[i].entry <= reach) stack[top++] = inner[i];
    }
}
