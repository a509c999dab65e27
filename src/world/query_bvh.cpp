// The bounding-volume hierarchy over item boxes: built top down with binned
// surface-area splits on the box centres, every node's bounds the exact union
// of its items' boxes, at most a few items per leaf.
#include "world/query_bvh.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

#include <emmintrin.h>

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

namespace {
// An item as the build moves it: its box, a zero, then its id (32 bytes,
// so that no item lies across two cache lines).
struct BuildItem {
    QueryItemBox box;
    float zero;
    uint32_t id;
};
static_assert(offsetof(BuildItem, zero) == offsetof(BuildItem, box) + sizeof(QueryItemBox),
              "loading the upper corner reads the zero as its fourth lane");

// Bounds of boxes and of their centres in four-lane registers (the fourth
// lane is not looked at). Loading a box reads the float after each corner,
// which an item always has (the upper corner is followed by a zero, so that
// the fourth lane holds no id's bits, which as a float would be a denormal
// that some processors multiply slowly). The operands of min and max are
// in the order that gives what std::min(bound, value) and
// std::max(bound, value) give, signed zeros included. Not
// set when made (a node's bins are set only when they take items): start
// from Empty().
struct LaneBounds {
    __m128 min, max, centreMin, centreMax;
    static LaneBounds Empty() {
        const __m128 lowest = _mm_set1_ps(INFINITY), highest = _mm_set1_ps(-INFINITY);
        return LaneBounds{lowest, highest, lowest, highest};
    }
    void Grow(const BuildItem& item) {
        const __m128 lo = _mm_loadu_ps(item.box.min), hi = _mm_loadu_ps(item.box.max);
        const __m128 half = _mm_set1_ps(0.5f);
        // Centre(): 0.5·min + 0.5·max, in the same float steps.
        const __m128 centre = _mm_add_ps(_mm_mul_ps(half, lo), _mm_mul_ps(half, hi));
        min = _mm_min_ps(lo, min);
        max = _mm_max_ps(hi, max);
        centreMin = _mm_min_ps(centre, centreMin);
        centreMax = _mm_max_ps(centre, centreMax);
    }
    // The boxes alone (a split's bins need no centres).
    void GrowBox(const BuildItem& item) {
        min = _mm_min_ps(_mm_loadu_ps(item.box.min), min);
        max = _mm_max_ps(_mm_loadu_ps(item.box.max), max);
    }
    // The centre bounds of items [first, last), grown in registers.
    void SetCentres(const BuildItem* first, const BuildItem* last) {
        const __m128 half = _mm_set1_ps(0.5f);
        __m128 lo = _mm_set1_ps(INFINITY), hi = _mm_set1_ps(-INFINITY);
        for (const BuildItem* item = first; item != last; ++item) {
            const __m128 centre =
                _mm_add_ps(_mm_mul_ps(half, _mm_loadu_ps(item->box.min)), _mm_mul_ps(half, _mm_loadu_ps(item->box.max)));
            lo = _mm_min_ps(centre, lo);
            hi = _mm_max_ps(centre, hi);
        }
        centreMin = lo;
        centreMax = hi;
    }
    void Grow(const LaneBounds& b) {
        min = _mm_min_ps(min, b.min);
        max = _mm_max_ps(max, b.max);
        centreMin = _mm_min_ps(centreMin, b.centreMin);
        centreMax = _mm_max_ps(centreMax, b.centreMax);
    }
    Bounds Boxes() const { return Unpack(min, max); }
    Bounds Centres() const { return Unpack(centreMin, centreMax); }
    static Bounds Unpack(__m128 lo, __m128 hi) {
        alignas(16) float l[4], h[4];
        _mm_store_ps(l, lo);
        _mm_store_ps(h, hi);
        Bounds b;
        for (int k = 0; k < 3; ++k) {
            b.min[k] = l[k];
            b.max[k] = h[k];
        }
        return b;
    }
};
}  // namespace

void BoxHierarchy::Build(const std::vector<QueryItemBox>& boxes, const std::vector<uint32_t>& ids,
                         uint32_t leafItems, bool itemBoxes) {
    Clear();
    const uint32_t n = uint32_t(boxes.size());
    if (n == 0) return;
    leafItems = std::max(leafItems, 1u);
    // The items themselves are moved as the nodes split them, so that every
    // pass over a node reads its items side by side. Not zeroed: every item
    // is written before it is read.
    std::unique_ptr<BuildItem[]> items(new BuildItem[n]);
    // Each item's bin in the split being worked out; moved with the items.
    std::unique_ptr<uint8_t[]> binOfItem(new uint8_t[n]);
    LaneBounds root = LaneBounds::Empty();
    for (uint32_t i = 0; i < n; ++i) {
        items[i].box = boxes[i];
        items[i].zero = 0.0f;
        items[i].id = ids[i];
        root.Grow(items[i]);
    }
    pairs_.reserve(size_t(n) / leafItems + 2);

    // A node's bounds (of its items' boxes and of their centres) come with
    // its job: a surface-area split hands each child the union of its bins
    // (and the centre bounds of the items it moved there).
    struct Job {
        uint32_t node, begin, end, depth;
        LaneBounds bounds;
    };
    std::vector<Job> jobs;
    // A leaf is written at once; an inner node is left for its job.
    auto place = [&](uint32_t node, uint32_t begin, uint32_t end, uint32_t depth, const LaneBounds& bounds) {
        const Bounds box = bounds.Boxes();
        Node& written = At(node);
        for (int k = 0; k < 3; ++k) {
            written.min[k] = box.min[k];
            written.max[k] = box.max[k];
        }
        if (end - begin <= leafItems) {
            written.start = begin;
            written.count = end - begin;
            return;
        }
        jobs.push_back(Job{node, begin, end, depth, bounds});
    };
    auto measured = [&](uint32_t node, uint32_t begin, uint32_t end, uint32_t depth) {
        LaneBounds bounds = LaneBounds::Empty();
        for (uint32_t i = begin; i < end; ++i) bounds.Grow(items[i]);
        place(node, begin, end, depth, bounds);
    };
    pairs_.push_back(NodePair{});
    place(0, 0, n, 0, root);
    while (!jobs.empty()) {
        const Job job = jobs.back();
        jobs.pop_back();
        const uint32_t count = job.end - job.begin;
        const Bounds centres = job.bounds.Centres();
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (centres.max[k] - centres.min[k] > centres.max[axis] - centres.min[axis]) axis = k;
        const double lo = centres.min[axis], extent = double(centres.max[axis]) - lo;
        uint32_t mid = job.begin + count / 2;
        bool byCount = !(extent > 0.0) || job.depth >= kForceMedianDepth;
        LaneBounds children[2] = {LaneBounds::Empty(), LaneBounds::Empty()};
        if (!byCount) {
            // Binned surface-area split. Only the bins that hold items are
            // looked at: every split between two neighbouring ones has the
            // same two sides, and the lowest of them is the one taken.
            LaneBounds bins[kBins];
            uint32_t binCount[kBins] = {};
            unsigned binsUsed = 0;
            const double scale = double(kBins) / extent;
            // Clamped without branches (which the spread of the items'
            // bins would mostly mispredict).
            auto binOf = [&](const QueryItemBox& b) {
                const __m128d v = _mm_set_sd((double(Centre(b, axis)) - lo) * scale);
                // max_sd gives 0 for a v that is not a number.
                return _mm_cvttsd_si32(_mm_min_sd(_mm_max_sd(v, _mm_setzero_pd()), _mm_set_sd(kBins - 1)));
            };
            // The bins first (no item waits for the one before), then the
            // bins' bounds, from the bins that take items.
            for (uint32_t i = job.begin; i < job.end; ++i) {
                const int bin = binOf(items[i].box);
                binOfItem[i] = uint8_t(bin);
                binsUsed |= 1u << bin;
            }
            int used[kBins], usedCount = 0;
            for (unsigned m = binsUsed; m; m &= m - 1) {
                const int b = __builtin_ctz(m);
                bins[b] = LaneBounds::Empty();
                used[usedCount++] = b;
            }
            for (uint32_t i = job.begin; i < job.end; ++i) {
                bins[binOfItem[i]].GrowBox(items[i]);
                ++binCount[binOfItem[i]];
            }
            // rightArea[u], rightCount[u]: bins used[u] and above.
            double rightArea[kBins];
            uint32_t rightCount[kBins];
            LaneBounds acc = LaneBounds::Empty();
            uint32_t accCount = 0;
            for (int u = usedCount - 1; u > 0; --u) {
                acc.Grow(bins[used[u]]);
                accCount += binCount[used[u]];
                rightArea[u] = acc.Boxes().HalfArea();
                rightCount[u] = accCount;
            }
            LaneBounds left = LaneBounds::Empty();
            uint32_t leftCount = 0;
            double best = INFINITY;
            int bestSplit = -1, bestUsed = -1;
            for (int u = 1; u < usedCount; ++u) {
                left.Grow(bins[used[u - 1]]);
                leftCount += binCount[used[u - 1]];
                const double cost = left.Boxes().HalfArea() * leftCount + rightArea[u] * rightCount[u];
                if (cost < best) {
                    best = cost;
                    bestSplit = used[u - 1] + 1;
                    bestUsed = u;
                }
            }
            if (bestSplit < 0) {
                byCount = true;
            } else {
                // The steps of std::partition (from both ends, swapping
                // the misplaced), on the items and their bins together.
                uint32_t front = job.begin, back = job.end;
                for (;;) {
                    while (front != back && binOfItem[front] < bestSplit) ++front;
                    if (front == back) break;
                    --back;
                    while (front != back && binOfItem[back] >= bestSplit) --back;
                    if (front == back) break;
                    std::swap(items[front], items[back]);
                    std::swap(binOfItem[front], binOfItem[back]);
                    ++front;
                }
                mid = front;
                if (mid == job.begin || mid == job.end) {
                    byCount = true;
                    mid = job.begin + count / 2;
                } else {
                    for (int u = 0; u < usedCount; ++u) children[u >= bestUsed].Grow(bins[used[u]]);
                    // A leaf needs no centre bounds.
                    if (mid - job.begin > leafItems) children[0].SetCentres(items.get() + job.begin, items.get() + mid);
                    if (job.end - mid > leafItems) children[1].SetCentres(items.get() + mid, items.get() + job.end);
                }
            }
        }
        const uint32_t first = uint32_t(pairs_.size()) * 2;
        pairs_.push_back(NodePair{});
        At(job.node).start = first;
        At(job.node).count = 0;
        if (byCount) {
            std::nth_element(
                items.get() + job.begin, items.get() + mid, items.get() + job.end,
                [&](const BuildItem& a, const BuildItem& b) { return Centre(a.box, axis) < Centre(b.box, axis); });
            measured(first + 1, mid, job.end, job.depth + 1);
            measured(first, job.begin, mid, job.depth + 1);
        } else {
            place(first + 1, mid, job.end, job.depth + 1, children[1]);
            place(first, job.begin, mid, job.depth + 1, children[0]);
        }
    }
    // Items in leaf order, so that a leaf's boxes lie side by side.
    if (itemBoxes) boxes_.resize(n);
    ids_.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (itemBoxes) boxes_[i] = items[i].box;
        ids_[i] = items[i].id;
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
