// The rounded wide hierarchy behind the segment search stores its boxes as
// whole steps of each node's frame: a walk along a segment must still reach
// every item whose box the segment meets, near the origin and far from it,
// on boxes flat in one axis and on many equal boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "world/query_bvh_quantised.h"

namespace {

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
