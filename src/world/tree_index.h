// Internal index of the box tree: the triangles of every tree box, grouped by
// box and in list order within a box, so that queries visit only the
// triangles of the boxes they mark. Valid from a rebuild until the level
// triangles are deleted.
#pragma once

#include <vector>

#include "world/KVE_Mesh.h"

void RebuildTreeIndex();
// The same from arrays: every level triangle in list order and the tree box
// that holds each (its `boundingBox.parent`), `count` of each.
void RebuildTreeIndex(level_triangle* const* trigs, AABB* const* boxes, size_t count);
// Grows by one at every rebuild and invalidation: data derived from the tree
// and the triangle list is current while it has not changed.
unsigned long TreeIndexGeneration();
void InvalidateTreeIndex();
bool TreeIndexValid();
// The triangles held by a tree box (empty when the index is not valid).
// Boxes whose `visible` mark was set by a walk since the marks were last
// cleared (cleared marks can then be reset without a walk of the chain).
// The record holds each box once and at most numberOfBoxes entries; when it
// would grow past that (marks cleared elsewhere) it stops recording and
// MarkedBoxesComplete() turns false until the next ClearMarkedBoxes().
std::vector<AABB*>& MarkedBoxes();
bool MarkedBoxesComplete();
// Sets a box's mark and records it.
void MarkBox(AABB* box);
// Clears every mark (the recorded ones, or the whole chain when the record
// is incomplete) and empties the record.
void ClearMarkedBoxes();
void TreeBoxTriangles(const AABB* box, level_triangle* const** first, int* count);
