// The rounded wide hierarchy behind the segment search stores its boxes as
// whole steps of each node's frame: a walk along a segment must still reach
// every item whose box the segment meets, near the origin and far from it,
// on boxes flat in one axis and on many equal boxes. The binary hierarchy's
// build (items moved in place, child bounds from the bins) makes the very
// tree of a plain build that splits an index array and measures each node
// by going over its items.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "world/query_bvh_quantised.h"

namespace {

// The plain build: an index array split by binned surface-area cost (16 bins
// on the box centres along the widest axis of the centres; by count at the
// median when the centres do not spread or deep down), every node measured
// over its items. Nodes by number (children of an inner node at start and
// start + 1; node 1 unused), and the item order.
struct PlainTree {
    std::vector<BoxHierarchy::Node> nodes;
    std::vector<uint32_t> order;
};
PlainTree PlainBuild(const std::vector<QueryItemBox>& boxes, uint32_t leafItems) {
    constexpr int kBins = 16;
    auto centre = [&](uint32_t i, int k) { return 0.5f * boxes[i].min[k] + 0.5f * boxes[i].max[k]; };
    struct B {
        float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
        void Grow(const float* l, const float* h) {
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], l[k]);
                hi[k] = std::max(hi[k], h[k]);
            }
        }
        double Area() const {
            if (lo[0] > hi[0]) return 0.0;
            const double x = double(hi[0]) - lo[0], y = double(hi[1]) - lo[1], z = double(hi[2]) - lo[2];
            return x * y + y * z + z * x;
        }
    };
    PlainTree t;
    const uint32_t n = uint32_t(boxes.size());
    for (uint32_t i = 0; i < n; ++i) t.order.push_back(i);
    t.nodes.resize(2);
    struct Job {
        uint32_t node, begin, end, depth;
    };
    std::vector<Job> jobs{{0, 0, n, 0}};
    while (!jobs.empty()) {
        const Job job = jobs.back();
        jobs.pop_back();
        B bounds, centres;
        for (uint32_t i = job.begin; i < job.end; ++i) {
            const uint32_t item = t.order[i];
            const float c[3] = {centre(item, 0), centre(item, 1), centre(item, 2)};
            bounds.Grow(boxes[item].min, boxes[item].max);
            centres.Grow(c, c);
        }
        BoxHierarchy::Node& node = t.nodes[job.node];
        for (int k = 0; k < 3; ++k) {
            node.min[k] = bounds.lo[k];
            node.max[k] = bounds.hi[k];
        }
        const uint32_t count = job.end - job.begin;
        if (count <= leafItems) {
            node.start = job.begin;
            node.count = count;
            continue;
        }
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (centres.hi[k] - centres.lo[k] > centres.hi[axis] - centres.lo[axis]) axis = k;
        const double lo = centres.lo[axis], extent = double(centres.hi[axis]) - lo;
        uint32_t mid = job.begin + count / 2;
        bool byCount = !(extent > 0.0) || job.depth >= 90;
        auto binOf = [&](uint32_t item) {
            const double v = (double(centre(item, axis)) - lo) * (kBins / extent);
            return v >= kBins - 1 ? kBins - 1 : (v > 0.0 ? int(v) : 0);
        };
        if (!byCount) {
            B bins[kBins];
            uint32_t binCount[kBins] = {};
            for (uint32_t i = job.begin; i < job.end; ++i) {
                bins[binOf(t.order[i])].Grow(boxes[t.order[i]].min, boxes[t.order[i]].max);
                ++binCount[binOf(t.order[i])];
            }
            double best = INFINITY;
            int split = -1;
            for (int s = 1; s < kBins; ++s) {
                B left, right;
                uint32_t nl = 0, nr = 0;
                for (int b = 0; b < kBins; ++b) {
                    (b < s ? left : right).Grow(bins[b].lo, bins[b].hi);
                    (b < s ? nl : nr) += binCount[b];
                }
                if (nl == 0 || nr == 0) continue;
                const double cost = left.Area() * nl + right.Area() * nr;
                if (cost < best) {
                    best = cost;
                    split = s;
                }
            }
            if (split < 0) {
                byCount = true;
            } else {
                auto it = std::partition(t.order.begin() + job.begin, t.order.begin() + job.end,
                                         [&](uint32_t item) { return binOf(item) < split; });
                mid = uint32_t(it - t.order.begin());
            }
        }
        if (byCount)
            std::nth_element(t.order.begin() + job.begin, t.order.begin() + mid, t.order.begin() + job.end,
                             [&](uint32_t a, uint32_t b) { return centre(a, axis) < centre(b, axis); });
        const uint32_t first = uint32_t(t.nodes.size());
        t.nodes.resize(first + 2);
        t.nodes[job.node].start = first;
        t.nodes[job.node].count = 0;
        jobs.push_back(Job{first + 1, mid, job.end, job.depth + 1});
        jobs.push_back(Job{first, job.begin, mid, job.depth + 1});
    }
    return t;
}

TEST(BoxHierarchyTest, BuildMakesThePlainBuildsTree) {
    struct Case {
        const char* name;
        int items;
        uint32_t leafItems;
        // 0 scattered, 1 thin slabs of equal centres, 2 a grid of small boxes,
        // 3 all alike, 4 three equal clusters (two splits of equal cost)
        int kind;
    };
    const Case cases[] = {
        {"scattered, one per leaf", 5000, 1, 0},
        {"scattered, four per leaf", 5000, 4, 0},
        {"equal centres in slabs", 3000, 1, 1},
        {"grid", 4096, 8, 2},
        {"all alike", 300, 2, 3},
        {"three equal clusters", 600, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<QueryItemBox> boxes;
        std::vector<uint32_t> ids;
        for (int i = 0; i < c.items; ++i) {
            QueryItemBox b;
            for (int k = 0; k < 3; ++k) {
                float lo = 0, size = 0;
                switch (c.kind) {
                    case 0: lo = 100.0f * unit(rng) - 50.0f; size = 3.0f * unit(rng) * unit(rng); break;
                    case 1: lo = k == 0 ? float(i % 7) : 20.0f * unit(rng); size = k == 0 ? 0.0f : unit(rng); break;
                    case 2: lo = float((i >> (4 * k)) & 15); size = 0.5f; break;
                    case 4: lo = k == 0 ? float(i % 3) * 10.0f : 0.0f; size = 1.0f; break;
                    default: lo = -1.0f; size = 2.0f; break;
                }
                b.min[k] = lo;
                b.max[k] = lo + size;
            }
            boxes.push_back(b);
            ids.push_back(uint32_t(i) * 3 + 1);
        }
        const PlainTree plain = PlainBuild(boxes, c.leafItems);
        BoxHierarchy tree;
        tree.Build(boxes, ids, c.leafItems);
        ASSERT_EQ(tree.Size(), boxes.size());
        for (uint32_t slot = 0; slot < tree.Size(); ++slot) {
            ASSERT_EQ(tree.IdAt(slot), ids[plain.order[slot]]) << "slot " << slot;
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(tree.BoxAt(slot).min[k], boxes[plain.order[slot]].min[k]);
                EXPECT_EQ(tree.BoxAt(slot).max[k], boxes[plain.order[slot]].max[k]);
            }
        }
        std::vector<uint32_t> todo{0};
        while (!todo.empty()) {
            const uint32_t i = todo.back();
            todo.pop_back();
            const BoxHierarchy::Node &got = tree.NodeAt(i), &want = plain.nodes[i];
            ASSERT_EQ(got.count, want.count) << "node " << i;
            ASSERT_EQ(got.start, want.start) << "node " << i;
            for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(got.min[k], want.min[k]) << "node " << i;
                ASSERT_EQ(got.max[k], want.max[k]) << "node " << i;
            }
            if (!got.count) {
                todo.push_back(got.start);
                todo.push_back(got.start + 1);
            }
        }
    }
}

// Whether the segment a-b meets the closed box, in double arithmetic.
bool Meets(const double a[3], const double b[3], const QueryItemBox& box) {
    double t0 = 0.0, t1 = 1.0;
    for (int k = 0; k < 3; ++k) {
        const double d = b[k] - a[k];
        if (d == 0.0) {
            if (a[k] < box.min[k] || a[k] > box.max[k]) return false;
            continue;
        }
        double n = (box.min[k] - a[k]) / d, f = (box.max[k] - a[k]) / d;
        if (n > f) std::swap(n, f);
        t0 = std::max(t0, n);
        t1 = std::min(t1, f);
    }
    return t0 <= t1;
}

struct Case {
    const char* name;
    double offset;  // added to every coordinate
    double spread;  // the boxes lie in [0, spread] before the offset
    bool flatY;     // every box without extent in y
    bool equal;     // every box the same
};

TEST(QuantisedHierarchyTest, SegmentWalkReachesEveryItemTheSegmentMeets) {
    const Case cases[] = {
        {"near the origin", 0.0, 30.0, false, false},
        {"far from the origin", 1e5, 30.0, false, false},
        {"flat in y", -20.0, 40.0, true, false},
        {"equal boxes", 3.0, 10.0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<QueryItemBox> boxes;
        std::vector<uint32_t> items;
        for (uint32_t i = 0; i < 3000; ++i) {
            QueryItemBox box;
            for (int k = 0; k < 3; ++k) {
                const double lo = c.equal ? 0.4 * c.spread : c.spread * unit(rng);
                const double size = c.equal ? 0.1 * c.spread : (k == 1 && c.flatY ? 0.0 : 2.0 * unit(rng));
                box.min[k] = float(c.offset + lo);
                box.max[k] = std::max(box.min[k], float(c.offset + lo + size));
            }
            boxes.push_back(box);
            items.push_back(i);
        }
        QuantisedWideHierarchy tree;
        std::vector<uint32_t> leafOrder;
        tree.Build(boxes, items, &leafOrder);
        ASSERT_EQ(boxes.size(), leafOrder.size());
        const double margin = 1e-5 * (1.0 + std::fabs(c.offset) + c.spread);
        size_t expected = 0, visited = 0;
        for (int q = 0; q < 400; ++q) {
            double a[3], b[3];
            const QueryItemBox& aim = boxes[size_t(q * 7) % boxes.size()];
            for (int k = 0; k < 3; ++k) {
                // Through a corner or the middle of some box, from anywhere;
                // every fourth straight along an axis.
                const double through = q % 2 ? aim.min[k] : 0.5 * (double(aim.min[k]) + aim.max[k]);
                a[k] = c.offset + c.spread * (1.4 * unit(rng) - 0.2);
                b[k] = through + (through - a[k]) * unit(rng);
            }
            if (q % 4 == 3)
                for (int k = 1; k < 3; ++k) b[k] = a[k] = 0.5 * (double(aim.min[k]) + aim.max[k]);
            std::vector<char> seen(boxes.size(), 0);
            tree.VisitAlongSegment(
                a, b, margin,
                [&](uint32_t item) {
                    seen[item] = 1;
                    ++visited;
                    return INFINITY;
                },
                [](uint32_t) {});
            for (uint32_t i = 0; i < boxes.size(); ++i) {
                if (!Meets(a, b, boxes[i])) continue;
                ++expected;
                EXPECT_TRUE(seen[i]) << "segment " << q << " item " << i;
            }
        }
        EXPECT_GT(expected, 300u);
        // The walk leaves most of the level alone.
        if (!c.equal) {
            EXPECT_LT(visited, 400u * boxes.size() / 10);
        }
    }
}

}  // namespace
