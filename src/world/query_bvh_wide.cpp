// The wide hierarchy: a binary hierarchy with one item per leaf, each node's
// children gathered by opening the largest inner child until kWidth are
// collected.
#include "world/query_bvh_wide.h"

#include <cmath>
#include <utility>

namespace {
double HalfArea(const BoxHierarchy::Node& n) {
    const double x = double(n.max[0]) - n.min[0], y = double(n.max[1]) - n.min[1], z = double(n.max[2]) - n.min[2];
    return x * y + y * z + z * x;
}
}  // namespace

void WideBoxHierarchy::Clear() {
    nodes_.clear();
    nodes_.shrink_to_fit();
}

void WideBoxHierarchy::Build(const std::vector<QueryItemBox>& boxes, const std::vector<uint32_t>& items,
                             std::vector<uint32_t>* leafOrder) {
    Clear();
    leafOrder->clear();
    if (boxes.empty()) return;
    BoxHierarchy binary;
    binary.Build(boxes, items, 1, false);  // a leaf's bounds are its item's box
    for (uint32_t slot = 0; slot < binary.Size(); ++slot) leafOrder->push_back(binary.IdAt(slot));
    nodes_.reserve(binary.Size() / 2 + 1);
    // Items below each binary node.
    const std::vector<uint32_t> itemsBelow = binary.ItemsBelowEach();

    // Each job fills wide node `wide` with the children of binary node `from`.
    std::vector<std::pair<uint32_t, uint32_t>> jobs{{0u, 0u}};
    nodes_.emplace_back();
    while (!jobs.empty()) {
        const auto [wide, from] = jobs.back();
        jobs.pop_back();
        uint32_t gathered[kWidth];
        int count = 0;
        const BoxHierarchy::Node& root = binary.NodeAt(from);
        if (root.count) {
            gathered[count++] = from;  // a lone item
        } else {
            gathered[count++] = root.start;
            gathered[count++] = root.start + 1;
            // Open the largest child while there is room: a child holding
            // more items than a node takes is opened one level (a node of
            // its own would be full anyway); a smaller one only when all of
            // its items fit in here, so that no nearly empty node is made
            // below this one.
            while (count < kWidth) {
                int open = -1;
                double largest = -1.0;
                for (int c = 0; c < count; ++c) {
                    const BoxHierarchy::Node& n = binary.NodeAt(gathered[c]);
                    if (n.count) continue;
                    const uint32_t items = itemsBelow[gathered[c]];
                    if (items <= uint32_t(kWidth) && count - 1 + items > uint32_t(kWidth)) continue;
                    if (HalfArea(n) > largest) {
                        largest = HalfArea(n);
                        open = c;
                    }
                }
                if (open < 0) break;
                const uint32_t opened = gathered[open];
                if (itemsBelow[opened] > uint32_t(kWidth)) {
                    gathered[open] = binary.NodeAt(opened).start;
                    gathered[count++] = binary.NodeAt(opened).start + 1;
                    continue;
                }
                // All of its items, in leaf order, in its place.
                uint32_t below[kWidth];
                int found = 0;
                binary.ForEachLeafBelow(opened, [&](uint32_t leaf) { below[found++] = leaf; });
                for (int c = count - 1; c > open; --c) gathered[c + found - 1] = gathered[c];
                for (int i = 0; i < found; ++i) gathered[open + i] = below[i];
                count += found - 1;
            }
        }
        for (int c = 0; c < kWidth; ++c) {
            float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
            uint32_t child = kNone;
            if (c < count) {
                const BoxHierarchy::Node& n = binary.NodeAt(gathered[c]);
                for (int k = 0; k < 3; ++k) {
                    lo[k] = n.min[k];
                    hi[k] = n.max[k];
                }
                if (n.count) {
                    child = kItem | binary.IdAt(n.start);
                } else {
                    child = uint32_t(nodes_.size());
                    nodes_.emplace_back();
                    jobs.push_back({child, gathered[c]});
                }
            }
            Node& node = nodes_[wide];
            for (int k = 0; k < 3; ++k) {
                node.lo[k][c] = lo[k];
                node.hi[k][c] = hi[k];
            }
            node.child[c] = child;
            if (child != kNone) node.used |= 1 << c;
            if (child != kNone && (child & kItem)) node.items |= 1 << c;
        }
    }
    nodes_.shrink_to_fit();
}

void WideBoxHierarchy::CollectOverlapping(const float lo[3], const float hi[3], std::vector<uint32_t>* out) const {
    if (nodes_.empty()) return;
    __m128 queryLo[3], queryHi[3];
    for (int k = 0; k < 3; ++k) {
        queryLo[k] = _mm_set1_ps(lo[k]);
        queryHi[k] = _mm_set1_ps(hi[k]);
    }
    uint32_t stack[kStackSize];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const Node& node = nodes_[stack[--top]];
        int mask = 0;
        for (int row = 0; row < kWidth; row += 4) {
            __m128 overlap = _mm_and_ps(_mm_cmple_ps(_mm_load_ps(node.lo[0] + row), queryHi[0]),
                                        _mm_cmpge_ps(_mm_load_ps(node.hi[0] + row), queryLo[0]));
            for (int k = 1; k < 3; ++k)
                overlap = _mm_and_ps(overlap, _mm_and_ps(_mm_cmple_ps(_mm_load_ps(node.lo[k] + row), queryHi[k]),
                                                         _mm_cmpge_ps(_mm_load_ps(node.hi[k] + row), queryLo[k])));
            mask |= _mm_movemask_ps(overlap) << row;
        }
        // An empty slot's box meets a query box that reaches to infinity.
        mask &= node.used;
        for (int c = 0; c < kWidth; ++c) {
            if (!(mask & (1 << c))) continue;
            const uint32_t child = node.child[c];
            if (child & kItem) {
                out->push_back(child & ~kItem);
            } else {
                // Asked for now: it is visited soon, after what lies above it
                // on the stack.
                PrefetchNode(child);
                stack[top++] = child;
            }
        }
    }
}
