// Building the bounding-box tree over the level triangles. Every triangle's
// own box names the tree box that holds it; a box is split in two at the
// middle of its longest side, triangles that fit wholly into a half move
// there, the others stay, and a half with more than 10 triangles is split
// again.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "world/KVE_Mesh.h"
#include "world/tree_index.h"

AABB boxTree{};
AABB* boxSpawnPointer = &boxTree;
AABB* boxPtr = &boxTree;
int numberOfBoxes = 1;
int gCurTreeDepth = 0;

namespace {
constexpr int kMaxLeafTriangles = 10;

// A triangle's own bounds, as the subdivision keeps them side by side.
struct Bounds {
    vector_type min, max;
};

template <typename Box>
void GrowBy(AABB* box, const Box& b, bool first) {
    if (first) {
        box->min = b.min;
        box->max = b.max;
        return;
    }
    if (b.min.x < box->min.x) box->min.x = b.min.x;
    if (b.min.y < box->min.y) box->min.y = b.min.y;
    if (b.min.z < box->min.z) box->min.z = b.min.z;
    if (b.max.x > box->max.x) box->max.x = b.max.x;
    if (b.max.y > box->max.y) box->max.y = b.max.y;
    if (b.max.z > box->max.z) box->max.z = b.max.z;
}

template <typename Box>
bool FiniteBox(const Box& b) {
    return std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.min.z) &&
           std::isfinite(b.max.x) && std::isfinite(b.max.y) && std::isfinite(b.max.z);
}

AABB* NewChild(AABB* parent) {
    auto* box = static_cast<AABB*>(std::calloc(1, sizeof(AABB)));
    if (!box) return nullptr;
    box->parent = parent;
    box->depth = gCurTreeDepth;
    boxSpawnPointer->next = box;
    boxSpawnPointer = box;
    ++numberOfBoxes;
    return box;
}

float Component(const vector_type& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
void SetComponent(vector_type* v, int axis, float f) {
    if (axis == 0) v->x = f;
    else if (axis == 1) v->y = f;
    else v->z = f;
}

bool Inside(const Bounds& small, const AABB& big) {
    return small.min.x >= big.min.x && small.min.y >= big.min.y && small.min.z >= big.min.z &&
           small.max.x <= big.max.x && small.max.y <= big.max.y && small.max.z <= big.max.z;
}

// The subdivision works on arrays: the candidates' own boxes copied side by
// side with their candidate numbers, every pending box holding a range of
// them in list order. A split partitions its range in place (stably: list
// order stays within each half), reading the boxes one after another; no
// split walks the triangle list or touches a triangle record. The box each
// candidate ends in is known once it stops moving (it straddles a split or
// its half is not split again) and is written to the triangles in one pass
// at the end.
class TreeBuilder {
public:
    void Reserve(size_t n) {
        trigs_.reserve(n);
        items_.reserve(n);
    }
    // A candidate, in list order, with its own bounds.
    void Add(level_triangle* t, const Bounds& b) {
        items_.push_back(Item{b, uint32_t(trigs_.size())});
        trigs_.push_back(t);
    }

    // Splits theBox (holding every candidate) and its halves down to leaves.
    void Build(AABB* theBox) {
        const size_t n = trigs_.size();
        owner_.assign(n, theBox);
        straddles_.assign(n, 0);
        std::vector<Pending> todo;
        todo.push_back(Pending{theBox, 0, uint32_t(n)});
        while (!todo.empty()) {
            Pending job = todo.back();
            todo.pop_back();
            SplitOnce(job, todo);
        }
        // The bounds are done with: their room is given back before the
        // tree index is made.
        std::vector<Item>().swap(items_);
        std::vector<Item>().swap(second_);
        for (size_t i = 0; i < n; ++i) {
            trigs_[i]->boundingBox.parent = owner_[i];
            if (straddles_[i]) trigs_[i]->marked = 1;  // stays in its box for good
        }
    }
    // The candidates in list order and the tree box each one ended in.
    const std::vector<level_triangle*>& Triangles() const { return trigs_; }
    const std::vector<AABB*>& Owners() const { return owner_; }

private:
    struct Item {
        Bounds b;
        uint32_t i;  // candidate number
    };
    struct Pending {
        AABB* box;
        uint32_t begin, end;  // its candidates in items_
    };

    void Settle(uint32_t begin, uint32_t end, AABB* box) {
        for (uint32_t k = begin; k < end; ++k) owner_[items_[k].i] = box;
    }

    // Splits one box; halves that need a further split go onto `todo` (sub2
    // first, so that popping from the back handles sub1's subtree first, the
    // order a recursive split gives).
    void SplitOnce(const Pending& job, std::vector<Pending>& todo) {
        AABB* theBox = job.box;
        AABB* sub1 = NewChild(theBox);
        AABB* sub2 = NewChild(theBox);
        if (!sub1 || !sub2) {
            Settle(job.begin, job.end, theBox);
            return;
        }
        theBox->sub1 = sub1;
        theBox->sub2 = sub2;

        vector_type ext{theBox->max.x - theBox->min.x, theBox->max.y - theBox->min.y,
                        theBox->max.z - theBox->min.z};
        int axis = 0;
        float longest = ext.x;
        if (ext.y > longest) {
            axis = 1;
            longest = ext.y;
        }
        if (ext.z > longest) axis = 2;
        float lo = Component(theBox->min, axis);
        float hi = Component(theBox->max, axis);
        float m = lo + (hi - lo) * 0.5f;

        AABB half1 = *theBox, half2 = *theBox;
        SetComponent(&half1.max, axis, m);
        SetComponent(&half2.min, axis, m);

        uint32_t write = job.begin;
        second_.clear();
        for (uint32_t k = job.begin; k < job.end; ++k) {
            const Item& item = items_[k];
            if (Inside(item.b, half1)) {
                GrowBy(sub1, item.b, write == job.begin);
                items_[write++] = item;
            } else if (Inside(item.b, half2)) {
                GrowBy(sub2, item.b, second_.empty());
                second_.push_back(item);
            } else {
                owner_[item.i] = theBox;  // straddles the split: stays here
                straddles_[item.i] = 1;
            }
        }
        const uint32_t n1 = write - job.begin;
        const uint32_t n2 = uint32_t(second_.size());
        std::copy(second_.begin(), second_.end(), items_.begin() + write);
        sub1->numPolys = int(n1);
        sub2->numPolys = int(n2);
        theBox->numPolys -= int(n1 + n2);

        const uint32_t considered = job.end - job.begin;
        if (n1 == 0) theBox->sub1 = nullptr;
        if (n2 == 0) theBox->sub2 = nullptr;
        // A half that received every triangle of its box has the same bounds as
        // the box (the box's side cannot be halved any more in float precision):
        // splitting it again would repeat forever, so it stays a leaf.
        const bool split1 = n1 > uint32_t(kMaxLeafTriangles) && n1 < considered;
        const bool split2 = n2 > uint32_t(kMaxLeafTriangles) && n2 < considered;
        if (!split1) Settle(job.begin, write, sub1);
        if (!split2) Settle(write, write + n2, sub2);
        if (split2) todo.push_back(Pending{sub2, write, write + n2});
        if (split1) todo.push_back(Pending{sub1, job.begin, write});
    }

    std::vector<level_triangle*> trigs_;  // the candidates, list order
    std::vector<Item> items_;             // their own boxes, partitioned by the splits
    std::vector<AABB*> owner_;            // the box each one ends in
    std::vector<unsigned char> straddles_;
    std::vector<Item> second_;  // scratch: the second half of a split
};

// Frees every box of the chain behind the root and clears the root's links.
void FreeBoxChain() {
    InvalidateTreeIndex();
    for (AABB* b = boxTree.next; b;) {
        AABB* next = b->next;
        std::free(b);
        b = next;
    }
    boxTree.next = nullptr;
    boxTree.sub1 = nullptr;
    boxTree.sub2 = nullptr;
    boxTree.numPolys = 0;
    boxTree.visible = 0;
    boxSpawnPointer = &boxTree;
    boxPtr = &boxTree;
    numberOfBoxes = 1;
}
}  // namespace

int AABBinAABB(AABB* smallOne, AABB* big) {
    return smallOne->min.x >= big->min.x && smallOne->min.y >= big->min.y &&
                   smallOne->min.z >= big->min.z && smallOne->max.x <= big->max.x &&
                   smallOne->max.y <= big->max.y && smallOne->max.z <= big->max.z
               ? 1
               : 0;
}

void SubDevideAABB(AABB* theBox) {
    TreeBuilder builder;
    for (level_triangle* t = baseLT.next; t; t = t->next)
        if (!t->marked && t->boundingBox.parent == theBox) builder.Add(t, Bounds{t->boundingBox.min, t->boundingBox.max});
    builder.Build(theBox);
    RebuildTreeIndex();
}

void FreeBoxTree() {
    // No triangle may keep pointing at a freed box.
    for (level_triangle* t = baseLT.next; t; t = t->next) t->boundingBox.parent = nullptr;
    FreeBoxChain();
}

void BuildBoxTreeAlongside(void (*alongside)(level_triangle*, void*), void* context) {
    // Every triangle's box is set again below, so the triangles need no pass
    // of their own to forget the old boxes.
    FreeBoxChain();
    TreeBuilder builder;
    size_t count = 0;
    for (level_triangle* t = baseLT.next; t; t = t->next) ++count;
    builder.Reserve(count);
    unsigned int order = 0;
    // A triangle with a coordinate that is not a finite number would make
    // the root's bounds useless for every query; it is left out of the
    // bounds (it then fits no box and stays with the root, never hit).
    bool firstFinite = true;
    for (level_triangle* t = baseLT.next; t; t = t->next) {
        if (alongside) alongside(t, context);
        AABB& b = t->boundingBox;
        b = AABB{};
        bool first = true;
        for (mesh_vert* v : t->vertexPtrs) {
            if (!v) continue;
            Bounds p{v->pos, v->pos};
            GrowBy(&b, p, first);
            first = false;
        }
        b.parent = &boxTree;
        t->listOrder = order++;
        t->marked = 0;
        const Bounds own{b.min, b.max};
        builder.Add(t, own);
        if (FiniteBox(own)) {
            GrowBy(&boxTree, own, firstFinite);
            firstFinite = false;
        }
    }
    boxTree.numPolys = int(order);
    if (order > 0) {
        gCurTreeDepth = 0;
        builder.Build(&boxTree);
    }
    // Every triangle was a candidate: the index comes from the builder's
    // arrays without another walk of the list.
    RebuildTreeIndex(builder.Triangles(), builder.Owners());
}

void BuildBoxTree() { BuildBoxTreeAlongside(nullptr, nullptr); }

namespace {
void ResetTree() {
    FreeBoxTree();
    boxTree = AABB{};
    gCurTreeDepth = 0;
}
KVE_ResetRegistration gTreeReset(ResetTree);
}  // namespace
