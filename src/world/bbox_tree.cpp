// Building the bounding-box tree over the level triangles. Every triangle's
// own box names the tree box that holds it; a box is split in two at the
// middle of its longest side, triangles that fit wholly into a half move
// there, the others stay, and a half with more than 10 triangles is split
// again.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <xmmintrin.h>
#endif

#include "world/KVE_Mesh.h"
#include "world/growing_array.h"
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
// The hull below reads four floats from min.x and from min.z.
static_assert(sizeof(vector_type) == 3 * sizeof(float) && sizeof(Bounds) == 6 * sizeof(float),
              "bounds are six floats side by side");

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

// The boxes of the chain behind the root, taken side by side from blocks:
// a large level's tree has a box per few triangles, and one allocation per
// box (and one free per box when the tree goes) would cost more than the
// split that makes it. The blocks go all at once with the chain.
class BoxBlocks {
public:
    // A zeroed box; null when memory runs out.
    AABB* New() {
        if (used_ == capacity_ && !Grow()) return nullptr;
        return &blocks_.back()[used_++];
    }
    void FreeAll() {
        for (AABB* b : blocks_) std::free(b);
        blocks_.clear();
        used_ = capacity_ = held_ = 0;
    }

private:
    // Each block as large as the ones before it together, up to a limit: a
    // small level takes one small block, a large one a few large ones.
    bool Grow() {
        const size_t count = std::min(std::max(held_, kFirst), kLargest);
        auto* block = static_cast<AABB*>(std::calloc(count, sizeof(AABB)));
        if (!block) return false;
        blocks_.push_back(block);
        held_ += count;
        used_ = 0;
        capacity_ = count;
        return true;
    }
    static constexpr size_t kFirst = 256;
    static constexpr size_t kLargest = size_t(1) << 16;
    std::vector<AABB*> blocks_;
    size_t used_ = 0, capacity_ = 0, held_ = 0;
};

BoxBlocks& TreeBoxBlocks() {
    static BoxBlocks blocks;
    return blocks;
}

AABB* NewChild(AABB* parent) {
    AABB* box = TreeBoxBlocks().New();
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
// them. A split partitions its range in place, reading the boxes one after
// another; no split walks the triangle list or touches a triangle record.
// The order of the candidates within a range does not matter: a box's
// bounds are the least and greatest of its candidates' bounds, and each
// candidate's fate depends on its own bounds alone. The box each candidate
// ends in is known once it stops moving (it straddles a split or its half is
// not split again) and is written to the triangles in one pass at the end.
class TreeBuilder {
public:
    // With `listFrom`, the candidates are to be the triangles of the list from
    // listFrom on, every one of them, added in list order: the builder then
    // holds no array of them while it splits (a large level's peak of memory
    // is in the splits) and finds them again by walking the list at the end.
    explicit TreeBuilder(level_triangle* listFrom = nullptr) : listFrom_(listFrom) {}

    // A candidate, in list order, with its own bounds. False (and not a
    // candidate) when memory runs out; in list mode no later triangle is a
    // candidate either, so that the candidates stay the start of the list.
    bool Add(level_triangle* t, const Bounds& b) {
        if (listFull_) return false;
        if (!items_.Push(Item{b, uint32_t(count_)})) {
            listFull_ = listFrom_ != nullptr;
            return false;
        }
        if (!listFrom_ && !trigs_.Push(t)) {
            items_.Pop();
            return false;
        }
        ++count_;
        return true;
    }

    // Splits theBox (holding every candidate) and its halves down to leaves;
    // in list mode a guest's work shares the pass that writes the boxes.
    void Build(AABB* theBox, TreeWalkGuest* guest = nullptr) {
        const size_t n = count_;
        owner_.assign(n, theBox);
        straddles_.assign(n, 0);
        std::vector<Pending> todo;
        // theBox may not hold its candidates' bounds; every half made by a
        // split holds those of its own exactly.
        todo.push_back(Pending{theBox, 0, uint32_t(n), false});
        while (!todo.empty()) {
            Pending job = todo.back();
            todo.pop_back();
            SplitOnce(job, todo);
        }
        // The bounds are done with: their room is given back before the
        // triangles are gathered and the tree index is made.
        items_.Release();
        if (guest) guest->SplitsDone();
        if (listFrom_) {
            bool indexed = true;  // out of memory: the index leaves the rest out
            level_triangle* t = listFrom_;
            for (size_t i = 0; t; ++i, t = t->next) {
                // Past the candidates (memory ran out while adding) the
                // triangles keep the root; the guest still sees them all.
                if (i < n) {
                    indexed = indexed && trigs_.Push(t);
                    WriteBox(t, i);
                }
                if (guest) guest->Settled(t, i);
            }
            return;
        }
        for (size_t i = 0; i < n; ++i) WriteBox(trigs_[i], i);
    }
    // The candidates in list order and the tree box each one ended in.
    level_triangle* const* Triangles() const { return trigs_.Data(); }
    AABB* const* Owners() const { return owner_.data(); }
    size_t Count() const { return trigs_.Size(); }

private:
    struct Item {
        Bounds b;
        uint32_t i;  // candidate number
    };
    struct Pending {
        AABB* box;
        uint32_t begin, end;  // its candidates in items_
        bool holdsBounds;     // box holds the bounds of every candidate
    };
    // The least and greatest bounds of the candidates added (any finite
    // candidate changes all six from their start). Each bound becomes the
    // candidate's where the candidate's is less (greater), as in GrowBy.
#ifdef __SSE2__
    // Four lanes at a time: lanes 0-2 of `lo` are the least x, y, z; lanes
    // 1-3 of `hi` the greatest (their other lane holds a neighbouring bound,
    // never used).
    struct Hull {
        __m128 lo = _mm_set1_ps(HUGE_VALF);
        __m128 hi = _mm_set1_ps(-HUGE_VALF);
        void Add(const Bounds& b) {
            lo = _mm_min_ps(_mm_loadu_ps(&b.min.x), lo);
            hi = _mm_max_ps(_mm_loadu_ps(&b.min.z), hi);
        }
        void SetBox(AABB* box) const {
            float l[4], h[4];
            _mm_storeu_ps(l, lo);
            _mm_storeu_ps(h, hi);
            box->min = vector_type{l[0], l[1], l[2]};
            box->max = vector_type{h[1], h[2], h[3]};
        }
    };
#else
    struct Hull {
        float minX = HUGE_VALF, minY = HUGE_VALF, minZ = HUGE_VALF;
        float maxX = -HUGE_VALF, maxY = -HUGE_VALF, maxZ = -HUGE_VALF;
        void Add(const Bounds& b) {
            minX = b.min.x < minX ? b.min.x : minX;
            minY = b.min.y < minY ? b.min.y : minY;
            minZ = b.min.z < minZ ? b.min.z : minZ;
            maxX = b.max.x > maxX ? b.max.x : maxX;
            maxY = b.max.y > maxY ? b.max.y : maxY;
            maxZ = b.max.z > maxZ ? b.max.z : maxZ;
        }
        void SetBox(AABB* box) const {
            box->min = vector_type{minX, minY, minZ};
            box->max = vector_type{maxX, maxY, maxZ};
        }
    };
#endif

    // Writes a candidate's tree box into the triangle.
    void WriteBox(level_triangle* t, size_t i) {
        t->boundingBox.parent = owner_[i];
        if (straddles_[i]) t->marked = 1;  // stays in its box for good
    }
    void Settle(uint32_t begin, uint32_t end, AABB* box) {
        for (uint32_t k = begin; k < end; ++k) owner_[items_[k].i] = box;
    }

    // Sorts the candidates of [begin, end) in one pass into three parts: at
    // the front those for which inFirst(bounds) holds (added to *hull1), then
    // those for which inSecond(bounds) holds (added to *hull2); the others
    // straddle the split, stay in box and are moved behind both. Sets *mid
    // and *stop to the ends of the first two parts.
    template <typename InFirst, typename InSecond>
    void Partition(uint32_t begin, uint32_t end, InFirst inFirst, InSecond inSecond, Hull* hull1, Hull* hull2,
                   AABB* box, uint32_t* mid, uint32_t* stop) {
        uint32_t first = begin, k = begin, hi = end;
        while (k < hi) {
            const Item& item = items_[k];
            if (inFirst(item.b)) {
                hull1->Add(item.b);
                if (first != k) std::swap(items_[first], items_[k]);
                ++first;
                ++k;
            } else if (inSecond(item.b)) {
                hull2->Add(item.b);
                ++k;
            } else {
                owner_[item.i] = box;
                straddles_[item.i] = 1;
                --hi;
                if (hi != k) std::swap(items_[k], items_[hi]);
            }
        }
        *mid = first;
        *stop = hi;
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
        const float m = lo + (hi - lo) * 0.5f;

        // A candidate goes to the first half when it lies wholly inside it,
        // else to the second when it lies wholly inside that one. Inside a box
        // that holds its candidates' bounds, only the split axis can decide.
        Hull hull1, hull2;
        uint32_t mid, stop;
        if (job.holdsBounds) {
            switch (axis) {
            case 0:
                Partition(
                    job.begin, job.end, [m](const Bounds& b) { return b.max.x <= m; },
                    [m](const Bounds& b) { return b.min.x >= m; }, &hull1, &hull2, theBox, &mid, &stop);
                break;
            case 1:
                Partition(
                    job.begin, job.end, [m](const Bounds& b) { return b.max.y <= m; },
                    [m](const Bounds& b) { return b.min.y >= m; }, &hull1, &hull2, theBox, &mid, &stop);
                break;
            default:
                Partition(
                    job.begin, job.end, [m](const Bounds& b) { return b.max.z <= m; },
                    [m](const Bounds& b) { return b.min.z >= m; }, &hull1, &hull2, theBox, &mid, &stop);
                break;
            }
        } else {
            AABB half1 = *theBox, half2 = *theBox;
            SetComponent(&half1.max, axis, m);
            SetComponent(&half2.min, axis, m);
            Partition(
                job.begin, job.end, [&half1](const Bounds& b) { return Inside(b, half1); },
                [&half2](const Bounds& b) { return Inside(b, half2); }, &hull1, &hull2, theBox, &mid, &stop);
        }
        const uint32_t n1 = mid - job.begin;
        const uint32_t n2 = stop - mid;
        if (n1 > 0) hull1.SetBox(sub1);
        if (n2 > 0) hull2.SetBox(sub2);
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
        if (!split1) Settle(job.begin, mid, sub1);
        if (!split2) Settle(mid, stop, sub2);
        if (split2) todo.push_back(Pending{sub2, mid, stop, true});
        if (split1) todo.push_back(Pending{sub1, job.begin, mid, true});
    }

    level_triangle* listFrom_;
    bool listFull_ = false;
    size_t count_ = 0;
    GrowingArray<level_triangle*> trigs_;  // the candidates, list order
    GrowingArray<Item> items_;             // their own boxes, partitioned by the splits
    std::vector<AABB*> owner_;            // the box each one ends in
    std::vector<unsigned char> straddles_;
};

// Frees every box of the chain behind the root and clears the root's links.
void FreeBoxChain() {
    InvalidateTreeIndex();
    TreeBoxBlocks().FreeAll();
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

void BuildBoxTreeAlongside(TreeWalkGuest* guest) {
    // Every triangle's box is set again below, so the triangles need no pass
    // of their own to forget the old boxes.
    FreeBoxChain();
    TreeBuilder builder(baseLT.next);
    unsigned int order = 0;
    // A triangle with a coordinate that is not a finite number would make
    // the root's bounds useless for every query; it is left out of the
    // bounds (it then fits no box and stays with the root, never hit).
    bool firstFinite = true;
    for (level_triangle* t = baseLT.next; t; t = t->next) {
        if (guest) guest->Before(t);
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
        builder.Build(&boxTree, guest);
    } else if (guest) {
        guest->SplitsDone();
    }
    // Every triangle was a candidate: the index comes from the builder's
    // arrays without another walk of the list.
    RebuildTreeIndex(builder.Triangles(), builder.Owners(), builder.Count());
}

void BuildBoxTree() { BuildBoxTreeAlongside(nullptr); }

namespace {
void ResetTree() {
    FreeBoxTree();
    boxTree = AABB{};
    gCurTreeDepth = 0;
}
KVE_ResetRegistration gTreeReset(ResetTree);
}  // namespace
