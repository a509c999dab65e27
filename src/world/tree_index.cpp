// Index from tree boxes to their triangles (see tree_index.h).
#include "world/tree_index.h"

#include "world/query_bvh.h"

namespace {
// The triangles of all tree boxes, back to back; a box's triangles are the entries from its
// firstTrig, numPolys of them, so the pointers TreeBoxTriangles hands out stay good only until the
// next rebuild or invalidation.
std::vector<level_triangle*> gIndex;
bool gIndexValid = false;
unsigned long gIndexGeneration = 0;
}  // namespace

unsigned long TreeIndexGeneration() { return gIndexGeneration; }

std::vector<AABB*>& MarkedBoxes() {
    static std::vector<AABB*> boxes;
    return boxes;
}

namespace {
bool gMarksOverflow = false;
}

bool MarkedBoxesComplete() { return !gMarksOverflow; }

// An already marked box returns here, so a box enters the record at most once between clears;
// after an overflow, marks are still set but no longer recorded.
void MarkBox(AABB* box) {
    if (box->visible) return;
    box->visible = 1;
    if (gMarksOverflow) return;
    if (MarkedBoxes().size() >= size_t(numberOfBoxes)) {
        gMarksOverflow = true;
        return;
    }
    MarkedBoxes().push_back(box);
}

void ClearMarkedBoxes() {
    // After an overflow some set marks are missing from the record, so only a walk of the whole
    // chain is sure to clear them all.
    if (gMarksOverflow) {
        for (AABB* b = &boxTree; b; b = b->next) b->visible = 0;
    } else {
        for (AABB* b : MarkedBoxes()) b->visible = 0;
    }
    MarkedBoxes().clear();
    gMarksOverflow = false;
}

void InvalidateTreeIndex() {
    DropLevelQueries();
    // The record is emptied here without resetting the boxes' visible marks.
    MarkedBoxes().clear();
    gMarksOverflow = false;
    gIndex.clear();
    gIndexValid = false;
    ++gIndexGeneration;
}

bool TreeIndexValid() { return gIndexValid; }

void RebuildTreeIndex() {
    // One walk of the list; the rest works on the arrays.
    std::vector<level_triangle*> trigs;
    std::vector<AABB*> boxes;
    for (level_triangle* t = baseLT.next; t; t = t->next) {
        trigs.push_back(t);
        boxes.push_back(t->boundingBox.parent);
    }
    RebuildTreeIndex(trigs.data(), boxes.data(), trigs.size());
}

void RebuildTreeIndex(level_triangle* const* trigs, AABB* const* boxes, size_t count) {
    DropLevelQueries();
    ++gIndexGeneration;
    gIndex.clear();
    // Count the triangles of every box, give the boxes consecutive ranges in
    // chain order, then place the triangles in list order.
    for (AABB* b = &boxTree; b; b = b->next) b->firstTrig = 0;
    for (size_t i = 0; i < count; ++i)
        if (AABB* b = boxes[i]) b->firstTrig++;
    // Example: boxes A, B, C holding 2, 0 and 3 triangles get numPolys 2, 0, 3 and firstTrig 0, 2,
    // 2; start ends at 5, the size of the index.
    int start = 0;
    for (AABB* b = &boxTree; b; b = b->next) {
        b->numPolys = b->firstTrig;
        b->firstTrig = start;
        start += b->numPolys;
    }
    gIndex.assign(size_t(start), nullptr);
    // Each placed triangle advances its box's firstTrig, so afterwards it points just past the
    // box's range; the next loop subtracts numPolys to get the start back (A: 0 + 2 - 2 = 0).
    for (size_t i = 0; i < count; ++i)
        if (AABB* b = boxes[i]) gIndex[size_t(b->firstTrig++)] = trigs[i];
    for (AABB* b = &boxTree; b; b = b->next) b->firstTrig -= b->numPolys;
    gIndexValid = true;
}

void TreeBoxTriangles(const AABB* box, level_triangle* const** first, int* count) {
    // An invalid index or a box without triangles gives a null pointer and a count of 0.
    if (!gIndexValid || box->numPolys <= 0) {
        *first = nullptr;
        *count = 0;
        return;
    }
    *first = gIndex.data() + box->firstTrig;
    *count = box->numPolys;
}
