// The rounded wide hierarchy: the wide hierarchy's nodes, each child's box
// turned into whole steps of the node's frame, rounded outward.
#include "world/query_bvh_quantised.h"

#include <cmath>

namespace {
constexpr int kSteps = 255;  // largest step count a byte holds

// The frame of one axis: origin at the lowest child bound, a step such that
// kSteps steps reach the highest (worked out in double, where the products
// of a float and a small whole number are exact).
void Frame(double lowest, double highest, float* origin, float* step) {
    *origin = float(lowest);  // a float already
    const double extent = highest - lowest;
    float s = float(extent / kSteps);
    while (double(*origin) + double(s) * kSteps < highest) s = std::nextafter(s, INFINITY);
    *step = s;
}

// The steps below lo and above hi.
void Round(float origin, float step, float lo, float hi, uint8_t* qlo, uint8_t* qhi) {
    if (step == 0.0f) {  // every child has the same bounds on this axis
        *qlo = *qhi = 0;
        return;
    }
    const double o = origin, s = step;
    double l = std::floor((double(lo) - o) / s), h = std::ceil((double(hi) - o) / s);
    l = std::fmin(std::fmax(l, 0.0), kSteps);
    h = std::fmin(std::fmax(h, 0.0), kSteps);
    while (l > 0 && o + l * s > lo) l -= 1;
    while (h < kSteps && o + h * s < hi) h += 1;
    *qlo = uint8_t(l);
    *qhi = uint8_t(h);
}
}  // namespace

void QuantisedWideHierarchy::Clear() {
    nodes_.clear();
    nodes_.shrink_to_fit();
}

void QuantisedWideHierarchy::Build(const std::vector<QueryItemBox>& boxes, const std::vector<uint32_t>& items,
                                   std::vector<uint32_t>* leafOrder) {
    Clear();
    WideBoxHierarchy wide;
    wide.Build(boxes, items, leafOrder);
    nodes_.resize(wide.NodeCount());
    for (uint32_t at = 0; at < nodes_.size(); ++at) {
        Node& node = nodes_[at];
        node.used = node.items = 0;
        for (int c = 0; c < kWidth; ++c) {
            node.child[c] = 0;
            if (!wide.Used(at, c)) continue;
            node.used |= uint8_t(1 << c);
            if (wide.IsItem(at, c)) node.items |= uint8_t(1 << c);
            node.child[c] = wide.Child(at, c);
        }
        for (int k = 0; k < 3; ++k) {
            double lowest = INFINITY, highest = -INFINITY;
            for (int c = 0; c < kWidth; ++c) {
                if (!((node.used >> c) & 1)) continue;
                lowest = std::fmin(lowest, wide.ChildLo(at, c, k));
                highest = std::fmax(highest, wide.ChildHi(at, c, k));
            }
            if (!node.used) lowest = highest = 0;
            Frame(lowest, highest, &node.origin[k], &node.step[k]);
            for (int c = 0; c < kWidth; ++c) {
                if ((node.used >> c) & 1) {
                    Round(node.origin[k], node.step[k], wide.ChildLo(at, c, k), wide.ChildHi(at, c, k),
                          &node.lo[k][c], &node.hi[k][c]);
                } else {
                    node.lo[k][c] = kSteps;  // an empty box
                    node.hi[k][c] = 0;
                }
            }
        }
    }
}
