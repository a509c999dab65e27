// The bounding-volume hierarchy over item boxes: built top down with binned
// surface-area splits on the box centres, every node's bounds the exact union
// of its items' boxes, at most a few items per leaf.
#include "world/query_bvh.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kBins = 16;
// The build splits by count from kForceMedianDepth on, which halves every
// node, so no path is longer than kMaxDepth (the traversal stack holds at
// most depth + 2 entries).
constexpr uint32_t kForceMedianDepth = 90;
constexpr int kMaxDepth = BoxHierarchy::kMaxDepth;

struct Bounds {
    float min[3] = {INFINITY, INFINITY, INFINITY};
    float max[3] = {-INFINITY, -INFINITY, -INFINITY};
    void Grow(const QueryItemBox& b) {
        for (int k = 0; k < 3; ++k) {
            min[k] = std::min(min[k], b.min[k]);
            max[k] = std::max(max[k], b.max[k]);
        }
    }
    void Grow(const Bounds& b) {
        for (int k = 0; k < 3; ++k) {
            min[k] = std::min(min[k], b.min[k]);
            max[k] = std::max(max[k], b.max[k]);
        }
    }
    double HalfArea() const {
        if (min[0] > max[0]) return 0.0;
        const double x = double(max[0]) - min[0], y = double(max[1]) - min[1], z = double(max[2]) - min[2];
        return x * y + y * z + z * x;
    }
};

float Centre(const QueryItemBox& b, int axis) { return 0.5f * b.min[axis] + 0.5f * b.max[axis]; }
}  // namespace

void BoxHierarchy::Clear() {
    pairs_.clear();
    pairs_.shrink_to_fit();
    boxes_.clear();
    boxes_.shrink_to_fit();
    ids_.clear();
    ids_.shrink_to_fit();
}

void BoxHierarchy::Build(const std::vector<QueryItemBox>& boxes, const std::vector<uint32_t>& ids,
                         uint32_t leafItems, bool itemBoxes) {
    Clear();
    const uint32_t n = uint32_t(boxes.size());
    if (n == 0) return;
    std::vector<uint32_t> order(n);
    for (uint32_t i = 0; i < n; ++i) order[i] = i;
    pairs_.reserve(size_t(n) / std::max(leafItems, 1u) + 2);

    struct Job {
        uint32_t node, begin, end, depth;
    };
    std::vector<Job> jobs;
    pairs_.push_back(NodePair{});
    jobs.push_back(Job{0, 0, n, 0});
    while (!jobs.empty()) {
        const Job job = jobs.back();
        jobs.pop_back();
        Bounds bounds, centres;
        for (uint32_t i = job.begin; i < job.end; ++i) {
            const QueryItemBox& b = boxes[order[i]];
            bounds.Grow(b);
            QueryItemBox c;
            for (int k = 0; k < 3; ++k) c.min[k] = c.max[k] = Centre(b, k);
            centres.Grow(c);
        }
        Node& node = At(job.node);
        for (int k = 0; k < 3; ++k) {
            node.min[k] = bounds.min[k];
            node.max[k] = bounds.max[k];
        }
        const uint32_t count = job.end - job.begin;
        auto makeLeaf = [&] {
            At(job.node).start = job.begin;
            At(job.node).count = count;
        };
        if (count <= std::max(leafItems, 1u)) {
            makeLeaf();
            continue;
        }
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (centres.max[k] - centres.min[k] > centres.max[axis] - centres.min[axis]) axis = k;
        const double lo = centres.min[axis], extent = double(centres.max[axis]) - lo;
        uint32_t mid = job.begin + count / 2;
        bool byCount = !(extent > 0.0) || job.depth >= kForceMedianDepth;
        if (!byCount) {
            // Binned surface-area split.
            Bounds binBounds[kBins];
            uint32_t binCount[kBins] = {};
            const double scale = double(kBins) / extent;
            auto binOf = [&](const QueryItemBox& b) {
                const double v = (double(Centre(b, axis)) - lo) * scale;
                return v >= double(kBins - 1) ? kBins - 1 : (v > 0.0 ? int(v) : 0);
            };
            for (uint32_t i = job.begin; i < job.end; ++i) {
                const QueryItemBox& b = boxes[order[i]];
                const int bin = binOf(b);
                binBounds[bin].Grow(b);
                ++binCount[bin];
            }
            double rightArea[kBins];
            uint32_t rightCount[kBins];
            Bounds acc;
            uint32_t accCount = 0;
            for (int s = kBins - 1; s > 0; --s) {
                acc.Grow(binBounds[s]);
                accCount += binCount[s];
                rightArea[s] = acc.HalfArea();
                rightCount[s] = accCount;
            }
            Bounds left;
            uint32_t leftCount = 0;
            double best = INFINITY;
            int bestSplit = -1;
            for (int s = 1; s < kBins; ++s) {
                left.Grow(binBounds[s - 1]);
                leftCount += binCount[s - 1];
                if (leftCount == 0 || rightCount[s] == 0) continue;
                const double cost = left.HalfArea() * leftCount + rightArea[s] * rightCount[s];
                if (cost < best) {
                    best = cost;
                    bestSplit = s;
                }
            }
            if (bestSplit < 0) {
                byCount = true;
            } else {
                auto it = std::partition(order.begin() + job.begin, order.begin() + job.end,
                                         [&](uint32_t i) { return binOf(boxes[i]) < bestSplit; });
                mid = uint32_t(it - order.begin());
                if (mid == job.begin || mid == job.end) {
                    byCount = true;
                    mid = job.begin + count / 2;
                }
            }
        }
        if (byCount) {
            std::nth_element(order.begin() + job.begin, order.begin() + mid, order.begin() + job.end,
                             [&](uint32_t a, uint32_t b) { return Centre(boxes[a], axis) < Centre(boxes[b], axis); });
        }
        const uint32_t first = uint32_t(pairs_.size()) * 2;
        pairs_.push_back(NodePair{});
        At(job.node).start = first;
        At(job.node).count = 0;
        jobs.push_back(Job{first + 1, mid, job.end, job.depth + 1});
        jobs.push_back(Job{first, job.begin, mid, job.depth + 1});
    }
    // Items in leaf order, so that a leaf's boxes lie side by side.
    if (itemBoxes) boxes_.resize(n);
    ids_.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (itemBoxes) boxes_[i] = boxes[order[i]];
        ids_[i] = ids[order[i]];
    }
}

std::vector<uint32_t> BoxHierarchy::ItemsBelowEach() const {
    std::vector<uint32_t> items(pairs_.size() * 2, 0);
    // Children are numbered after their parents; node 1 is unused.
    for (size_t i = items.size(); i-- > 0;) {
        if (i == 1) continue;
        const Node& node = At(uint32_t(i));
        items[i] = node.count ? node.count : items[node.start] + items[node.start + 1];
    }
    return items;
}

namespace {
template <typename B>
bool Overlaps(const B& b, const float lo[3], const float hi[3]) {
    // All six comparisons, without branches between them.
    return (b.min[0] <= hi[0]) & (b.max[0] >= lo[0]) & (b.min[1] <= hi[1]) & (b.max[1] >= lo[1]) &
           (b.min[2] <= hi[2]) & (b.max[2] >= lo[2]);
}

}  // namespace

void BoxHierarchy::CollectOverlapping(const float lo[3], const float hi[3], std::vector<uint32_t>* out) const {
    if (pairs_.empty()) return;
    uint32_t stack[kMaxDepth + 2];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const Node& node = At(stack[--top]);
        if (!Overlaps(node, lo, hi)) continue;
        if (node.count) {
            for (uint32_t i = node.start; i < node.start + node.count; ++i)
                if (boxes_.empty() || Overlaps(boxes_[i], lo, hi)) out->push_back(ids_[i]);
        } else {
            stack[top++] = node.start + 1;
            stack[top++] = node.start;
        }
    }
}

void BoxHierarchy::CollectNearSegment(const double a[3], const double b[3], double margin,
                                      std::vector<uint32_t>* out) const {
    if (pairs_.empty()) return;
    const SegmentProbe probe(a, b, margin);
    uint32_t stack[kMaxDepth + 2];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const Node& node = At(stack[--top]);
        if (probe.Entry(node) < 0.0) continue;
        if (node.count) {
            for (uint32_t i = node.start; i < node.start + node.count; ++i)
                if (boxes_.empty() || probe.Entry(boxes_[i]) >= 0.0) out->push_back(ids_[i]);
        } else {
            stack[top++] = node.start + 1;
            stack[top++] = node.start;
        }
    }
}
