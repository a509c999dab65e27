// The far-to-near order of the object list must be exactly the insertion
// sort's: stable for equal distances, and the same for distances that are
// not numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "KVE.h"
#include "world/object_depth_order.h"

namespace {

// A list of bare records behind their own sentinel.
struct Records {
    explicit Records(const std::vector<float>& distances) : all(distances.size()) {
        human_being* prev = &base;
        for (size_t i = 0; i < distances.size(); ++i) {
            all[i].tempFloat = distances[i];
            all[i].ID = static_cast<long>(i);
            prev->next = &all[i];
            prev = &all[i];
        }
        prev->next = nullptr;
    }
    std::vector<long> Order() const {
        std::vector<long> ids;
        for (human_being* h = base.next; h; h = h->next) ids.push_back(h->ID);
        return ids;
    }
    human_being base{};
    std::vector<human_being> all;
};

std::vector<long> Sorted(const std::vector<float>& d, void (*order)(human_being*)) {
    Records r(d);
    order(&r.base);
    return r.Order();
}

struct Input {
    const char* what;
    int count;
    int distinct;  // distances drawn from this many values; 0: any float
    int nanEvery;  // every n-th distance is not a number; 0: none
    int shape;     // 0 random, 1 already far to near, 2 near to far
};

TEST(DepthOrder, MergeOrderEqualsTheInsertionSort) {
    const Input inputs[] = {
        {"empty", 0, 0, 0, 0},        {"one", 1, 0, 0, 0},
        {"random", 1000, 0, 0, 0},    {"ties", 1000, 3, 0, 0},
        {"all equal", 300, 1, 0, 0},  {"in order", 1000, 0, 0, 1},
        {"in order with ties", 500, 4, 0, 1},
        {"reversed", 1000, 0, 0, 2},  {"reversed with ties", 500, 6, 0, 2},
        {"odd sizes", 17, 2, 0, 0},   {"run boundary", 33, 0, 0, 0},
        {"not numbers", 200, 5, 7, 0}, {"not numbers in order", 100, 0, 3, 1},
    };
    std::mt19937 rng(77);
    for (const Input& in : inputs) {
        for (int round = 0; round < 5; ++round) {
            std::vector<float> d(static_cast<size_t>(in.count));
            for (float& x : d) {
                x = in.distinct ? static_cast<float>(rng() % static_cast<unsigned>(in.distinct))
                                : static_cast<float>(rng() % 100000) / 7.0f;
            }
            if (in.shape == 1) std::sort(d.begin(), d.end(), std::greater<float>());
            if (in.shape == 2) std::sort(d.begin(), d.end());
            if (in.nanEvery)
                for (size_t i = 0; i < d.size(); i += static_cast<size_t>(in.nanEvery))
                    d[i] = std::numeric_limits<float>::quiet_NaN();
            EXPECT_EQ(Sorted(d, OrderFarToNear), Sorted(d, OrderFarToNearInsertion)) << in.what;
        }
    }
}

TEST(DepthOrder, EqualDistancesKeepListOrder) {
    EXPECT_EQ(Sorted({1, 3, 1, 3, 2}, OrderFarToNear), (std::vector<long>{1, 3, 4, 0, 2}));
}

}  // namespace
