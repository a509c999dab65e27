// Building the bounding-box tree over the level triangles. Every triangle's
// own box names the tree box that holds it; a box is split in two at the
// middle of its longest side, triangles that fit wholly into a half move
// there, the others stay, and a half with more than 10 triangles is split
// again.
#include <cmath>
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

void GrowBy(AABB* box, const AABB& b, bool first) {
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

bool FiniteBox(const AABB& b) {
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

struct PendingSplit {
    AABB* box;
    std::vector<level_triangle*> trigs;  // its unmarked triangles, list order
};

// Splits one box; children that need a further split are returned in `todo`
// (sub2 first, so that popping from the back handles sub1's subtree first,
// the order a recursive split gives).
void SplitOnce(AABB* theBox, std::vector<level_triangle*>& trigs, std::vector<PendingSplit>& todo) {
    AABB* sub1 = NewChild(theBox);
    AABB* sub2 = NewChild(theBox);
    if (!sub1 || !sub2) return;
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

    std::vector<level_triangle*> in1, in2;
    for (level_triangle* t : trigs) {
        if (AABBinAABB(&t->boundingBox, &half1)) {
            t->boundingBox.parent = sub1;
            GrowBy(sub1, t->boundingBox, in1.empty());
            in1.push_back(t);
            sub1->numPolys++;
            theBox->numPolys--;
        } else if (AABBinAABB(&t->boundingBox, &half2)) {
            t->boundingBox.parent = sub2;
            GrowBy(sub2, t->boundingBox, in2.empty());
            in2.push_back(t);
            sub2->numPolys++;
            theBox->numPolys--;
        } else {
            t->marked = 1;  // straddles the split: stays here for good
        }
    }
    const size_t considered = trigs.size();
    trigs.clear();
    trigs.shrink_to_fit();
    if (in1.empty()) theBox->sub1 = nullptr;
    if (in2.empty()) theBox->sub2 = nullptr;
    // A half that received every triangle of its box has the same bounds as
    // the box (the box's side cannot be halved any more in float precision):
    // splitting it again would repeat forever, so it stays a leaf.
    if (in2.size() > size_t(kMaxLeafTriangles) && in2.size() < considered)
        todo.push_back(PendingSplit{sub2, std::move(in2)});
    if (in1.size() > size_t(kMaxLeafTriangles) && in1.size() < considered)
        todo.push_back(PendingSplit{sub1, std::move(in1)});
}

void SubdivideFrom(AABB* theBox, std::vector<level_triangle*> trigs) {
    std::vector<PendingSplit> todo;
    todo.push_back(PendingSplit{theBox, std::move(trigs)});
    while (!todo.empty()) {
        PendingSplit job = std::move(todo.back());
        todo.pop_back();
        SplitOnce(job.box, job.trigs, todo);
    }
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
    std::vector<level_triangle*> trigs;
    for (level_triangle* t = baseLT.next; t; t = t->next)
        if (!t->marked && t->boundingBox.parent == theBox) trigs.push_back(t);
    SubdivideFrom(theBox, std::move(trigs));
    RebuildTreeIndex();
}

void FreeBoxTree() {
    InvalidateTreeIndex();
    // No triangle may keep pointing at a freed box.
    for (level_triangle* t = baseLT.next; t; t = t->next) t->boundingBox.parent = nullptr;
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

void BuildBoxTree() {
    FreeBoxTree();
    std::vector<level_triangle*> trigs;
    unsigned int order = 0;
    for (level_triangle* t = baseLT.next; t; t = t->next) {
        AABB& b = t->boundingBox;
        b = AABB{};
        bool first = true;
        for (mesh_vert* v : t->vertexPtrs) {
            if (!v) continue;
            AABB p{};
            p.min = p.max = v->pos;
            GrowBy(&b, p, first);
            first = false;
        }
        b.parent = &boxTree;
        t->listOrder = order++;
        boxTree.numPolys++;
        trigs.push_back(t);
    }
    if (!trigs.empty()) {
        // A triangle with a coordinate that is not a finite number would make
        // the root's bounds useless for every query; it is left out of the
        // bounds (it then fits no box and stays with the root, never hit).
        bool first = true;
        for (level_triangle* t : trigs) {
            t->marked = 0;
            if (!FiniteBox(t->boundingBox)) continue;
            GrowBy(&boxTree, t->boundingBox, first);
            first = false;
        }
        gCurTreeDepth = 0;
        SubdivideFrom(&boxTree, std::move(trigs));
    }
    RebuildTreeIndex();
}

namespace {
void ResetTree() {
    FreeBoxTree();
    boxTree = AABB{};
    gCurTreeDepth = 0;
}
KVE_ResetRegistration gTreeReset(ResetTree);
}  // namespace
