// The collision walks of the box tree: mark every tree box that a query box
// or a segment touches, and the candidate search built on them.
#include <algorithm>

#include "world/KVE_Collision.h"
#include "world/KVE_Mesh.h"
#include "world/query_bvh.h"
#include "world/tree_index.h"

int BoxesOverlap(const vector_type& amin, const vector_type& amax, const vector_type& bmin,
                 const vector_type& bmax) {
    return amin.x <= bmax.x && amax.x >= bmin.x && amin.y <= bmax.y && amax.y >= bmin.y &&
                   amin.z <= bmax.z && amax.z >= bmin.z
               ? 1
               : 0;
}

int SegmentTouchesBox(vector_type a, vector_type b, const vector_type& min, const vector_type& max) {
    // The segment test of the line queries themselves, so that the walk finds
    // exactly the boxes those queries would accept.
    vector_type intercept;
    return collide_linesegment_boundingbox(min, max, a, b, &intercept);
}

void ClearBoxMarks() {
    // The whole chain, then forget the record.
    for (AABB* b = &boxTree; b; b = b->next) b->visible = 0;
    ClearMarkedBoxes();
}

void RecursiveBoxCollision(AABB* box, vector_type min, vector_type max) {
    if (!box) return;
    if (BoxesOverlap(box->min, box->max, min, max)) {
        MarkBox(box);
        RecursiveBoxCollision(box->sub1, min, max);
        RecursiveBoxCollision(box->sub2, min, max);
    }
}

void RecursiveLineSegmentWorldCollision(AABB* box, vector_type a, vector_type b, vector_type* intercept) {
    if (!box) return;
    if (SegmentTouchesBox(a, b, box->min, box->max)) {
        MarkBox(box);
        RecursiveLineSegmentWorldCollision(box->sub1, a, b, intercept);
        RecursiveLineSegmentWorldCollision(box->sub2, a, b, intercept);
    }
}

namespace {
template <typename Keep>
void Collect(std::vector<level_triangle*>* out, Keep keep) {
    out->clear();
    if (TreeIndexValid() && MarkedBoxesComplete()) {
        for (AABB* b : MarkedBoxes()) {
            level_triangle* const* first;
            int count;
            TreeBoxTriangles(b, &first, &count);
            for (int i = 0; i < count; ++i)
                if (keep(first[i])) out->push_back(first[i]);
        }
        std::sort(out->begin(), out->end(), [](const level_triangle* x, const level_triangle* y) {
            return x->listOrder < y->listOrder;
        });
        return;
    }
    for (level_triangle* t = baseLT.next; t; t = t->next)
        if (t->boundingBox.parent && t->boundingBox.parent->visible && keep(t)) out->push_back(t);
}
}  // namespace

void CollectTrianglesInBox(vector_type min, vector_type max, std::vector<level_triangle*>* out) {
    if (QueryTrianglesInBox(min, max, out)) return;
    // Every mark comes from a walk, so clearing the recorded ones clears all.
    ClearMarkedBoxes();
    RecursiveBoxCollision(&boxTree, min, max);
    Collect(out, [&](const level_triangle* t) {
        return BoxesOverlap(t->boundingBox.min, t->boundingBox.max, min, max) != 0;
    });
}

void CollectTrianglesOnSegment(vector_type a, vector_type b, std::vector<level_triangle*>* out) {
    if (QueryTrianglesOnSegment(a, b, out)) return;
    ClearMarkedBoxes();
    RecursiveLineSegmentWorldCollision(&boxTree, a, b, nullptr);
    Collect(out, [&](const level_triangle* t) {
        return SegmentTouchesBox(a, b, t->boundingBox.min, t->boundingBox.max) != 0;
    });
}
