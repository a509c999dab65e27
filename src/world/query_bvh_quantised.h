// The wide hierarchy of query_bvh_wide.h in a smaller layout for segment
// searches: every node keeps its children's boxes as 8-bit steps in a frame
// of its own (the lower corner of its children and a step per axis), two
// cache lines per node instead of four, so that far more of a large level's
// hierarchy stays in the caches. A stored box always holds the child's box
// (rounded outward); a search through it finds a superset of what the exact
// boxes give and callers test what it finds exactly anyway.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <vector>

#include "world/query_bvh_pages.h"
#include "world/query_bvh_wide.h"

class QuantisedWideHierarchy {
public:
    // Builds over boxes[i] with item numbers items[i], as
    // WideBoxHierarchy::Build does (same leaf order, same nodes).
    void Build(const std::vector<QueryItemBox>& boxes, const std::vector<uint32_t>& items,
               std::vector<uint32_t>* leafOrder);
    // Replaces every item number n by number(n) (below 2^31).
    template <typename Number>
    void Renumber(Number number) {
        for (Node& node : nodes_)
            for (int c = 0; c < kWidth; ++c)
                if ((node.items >> c) & 1) node.child[c] = number(node.child[c]);
    }
    void Clear();
    bool Empty() const { return nodes_.empty(); }
    size_t MemoryBytes() const { return nodes_.capacity() * sizeof(Node); }

    // As WideBoxHierarchy::VisitAlongSegment, through the rounded boxes.
    // The margin must stay far above the rounding of float arithmetic on the
    // coordinates involved (relative 1e-6 and more): a stored box is worked
    // out again in float arithmetic, which may round it inward by a few
    // units in the last place.
    template <typename Visit, typename Prefetch>
    void VisitAlongSegment(const double a[3], const double b[3], double margin, Visit visit,
                           Prefetch prefetch) const {
        VisitAlongSegment(SegmentSlabs(a, b, margin), visit, prefetch);
    }
    // The same with the segment's slabs made already.
    template <typename Visit, typename Prefetch>
    void VisitAlongSegment(const SegmentSlabs& slabs, Visit visit, Prefetch prefetch) const {
        if (!nodes_.empty()) WalkAlongSegment(*this, slabs, visit, prefetch);
    }

    static constexpr int kWidth = WideBoxHierarchy::kWidth;

    // For the walks (WalkAlongSegment).
    int Hits(uint32_t at, const SegmentSlabs& slabs, float reach, float* entry) const {
        const Node& node = nodes_[at];
        const __m128i zero = _mm_setzero_si128();
        alignas(16) float lo[3][kWidth], hi[3][kWidth];
        for (int k = 0; k < 3; ++k) {
            const __m128 origin = _mm_set1_ps(node.origin[k]), step = _mm_set1_ps(node.step[k]);
            const auto decode = [&](const uint8_t* q, float* out) {
                const __m128i words = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)), zero);
                const __m128 first = _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero));
                const __m128 second = _mm_cvtepi32_ps(_mm_unpackhi_epi16(words, zero));
                _mm_store_ps(out, _mm_add_ps(origin, _mm_mul_ps(first, step)));
                _mm_store_ps(out + 4, _mm_add_ps(origin, _mm_mul_ps(second, step)));
            };
            decode(node.lo[k], lo[k]);
            decode(node.hi[k], hi[k]);
        }
        int mask = 0;
        for (int row = 0; row < kWidth; row += 4) {
            const float* l[3] = {lo[0] + row, lo[1] + row, lo[2] + row};
            const float* h[3] = {hi[0] + row, hi[1] + row, hi[2] + row};
            mask |= slabs.Test(l, h, reach, entry + row) << row;
        }
        return mask & node.used;
    }
    int Items(uint32_t at) const { return nodes_[at].items; }
    uint32_t Child(uint32_t at, int c) const { return nodes_[at].child[c]; }
    void PrefetchNode(uint32_t at) const {
        __builtin_prefetch(&nodes_[at]);
        __builtin_prefetch(reinterpret_cast<const char*>(&nodes_[at]) + 64);
    }

private:
    // A child's box on axis k is origin[k] + lo[k][c]·step[k] to
    // origin[k] + hi[k][c]·step[k].
    struct alignas(64) Node {
        float origin[3], step[3];
        uint8_t lo[3][kWidth], hi[3][kWidth];
        uint32_t child[kWidth];  // node number, or item number for an item
        uint8_t used;            // bit c set when child c is there
        uint8_t items;           // bit c set when child c is an item
    };
    static_assert(sizeof(Node) == 128, "a node fills two cache lines");
    std::vector<Node, querymem::HugePageAllocator<Node>> nodes_;
};
