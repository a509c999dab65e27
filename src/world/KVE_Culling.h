// Bounding-box tree over the level triangles, frustum culling and the two
// collision walks. The tree does not hold triangle lists for its users: every
// level triangle carries its own box whose `parent` names the tree box that
// holds it; queries mark tree boxes `visible` and the caller keeps the
// triangles whose box is marked.
#pragma once

#include <vector>

#include "KVE.h"

struct level_triangle;

struct AABB {
    vector_type min, max;
    int visible;     // query mark of the last walk
    int numPolys;    // triangles assigned to this box
    int depth;       // gCurTreeDepth at creation (always 0)
    AABB* next;      // flat chain of all boxes, for clearing and freeing
    AABB* sub1;
    AABB* sub2;
    AABB* parent;    // tree box: box split from; triangle box: its tree box
    // Index of the box's own triangles (list order) inside the tree's
    // triangle table; lets queries visit only the triangles of marked boxes.
    int firstTrig;
};

// Root box (static record), chain end, chain cursor, box count.
extern AABB boxTree;
extern AABB* boxSpawnPointer;
extern AABB* boxPtr;
extern int numberOfBoxes;
extern int gCurTreeDepth;
// Frustum planes right, left, top, bottom, far, near: a, b, c, d (not normalised).
extern float planeEqs[6][4];

// Tree building (called by GenerateLevelFromMesh) and freeing.
void BuildBoxTree();
// Work that shares the tree build's passes over the triangle list.
class TreeWalkGuest {
public:
    // Every triangle, in list order, before the tree touches it (its
    // `marked`, `listOrder` and own box).
    virtual void Before(level_triangle* t) = 0;
    // Once, after the splits, when their scratch memory is given back.
    virtual void SplitsDone() {}
    // Every triangle again, in list order (i: its place in the list), as
    // its tree box is written.
    virtual void Settled(level_triangle* t, size_t i) {
        (void)t;
        (void)i;
    }

protected:
    ~TreeWalkGuest() = default;
};
// BuildBoxTree with a guest's work done in the same passes.
void BuildBoxTreeAlongside(TreeWalkGuest* guest);
void FreeBoxTree();
void SubDevideAABB(AABB* theBox);
int AABBinAABB(AABB* smallOne, AABB* big);

// Frustum culling.
void RecalculatePlanes();
// Plane equations from explicit column-major 4x4 matrices (GL layout).
void RecalculatePlanesFromMatrices(const float modelview[16], const float projection[16]);
int CheckBoxWithPlanes(vector_type* points);
int CheckAABBWithPlanes(AABB* boundingBox);
void CheckAABBWithPlanesRecursively(AABB* start);
void HandleMeshCulling();
// The tree boxes whose triangles the last HandleMeshCulling marked, each
// once; null when unknown (the tree changed, or marks were set otherwise).
const std::vector<AABB*>* CulledBoxes();
// Clears the marks of the level triangles: through the boxes of the last
// culling when known, else over the whole list.
void ClearLevelTriangleMarks();
// The frame's marks in play mode: the same as ClearLevelTriangleMarks()
// then HandleMeshCulling(), but when the walk keeps the very boxes of the
// last culling, whose marks are still set, the triangles are not visited.
void MarkLevelTrianglesInView();
// Marks were set without the culling: the record no longer tells them.
void ForgetCulledBoxes();

// Collision walks: mark every tree box the query box / segment touches.
void RecursiveBoxCollision(AABB* box, vector_type min, vector_type max);
void RecursiveLineSegmentWorldCollision(AABB* box, vector_type a, vector_type b,
                                        vector_type* intercept);
// Clears `visible` on every box of the chain.
void ClearBoxMarks();

// Candidate search for collision: the triangles whose own box overlaps
// [min, max] and whose tree box is marked by RecursiveBoxCollision, in list
// order. Answered through the query hierarchy when the tree is indexed
// (the boxes' marks are then left as they are); otherwise by the walk, which
// marks the boxes.
void CollectTrianglesInBox(vector_type min, vector_type max, std::vector<level_triangle*>* out);
// The same for a segment a-b (triangles whose own box the segment touches).
void CollectTrianglesOnSegment(vector_type a, vector_type b, std::vector<level_triangle*>* out);

// Overlap of two axis-aligned boxes, bounds included.
int BoxesOverlap(const vector_type& amin, const vector_type& amax, const vector_type& bmin,
                 const vector_type& bmax);
// Whether the segment a-b touches the box [min, max] (bounds included).
int SegmentTouchesBox(vector_type a, vector_type b, const vector_type& min, const vector_type& max);
