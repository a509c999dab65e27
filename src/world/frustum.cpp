// Frustum planes from the GL matrices and the frustum walk over the box tree.
#include <GL/gl.h>

#include "script/KVE_Scripts.h"
#include "world/KVE_Mesh.h"
#include "world/tree_index.h"

float planeEqs[6][4] = {};

namespace {
// The tree boxes whose triangles the last frustum walk marked, so that the
// next frame clears those marks without a walk of the triangle list. Valid
// while the tree is the same and no other code set marks wholesale.
struct CulledBoxRecord {
    std::vector<AABB*> boxes;
    unsigned long trigsDrawn = 0;  // triangles of those boxes
    unsigned long treeGeneration = 0;
    bool valid = false;
};
CulledBoxRecord gCulled;

void ResetCulled() { gCulled = CulledBoxRecord{}; }
KVE_ResetRegistration gResetCulled(ResetCulled);
}  // namespace

void ForgetCulledBoxes() { gCulled.valid = false; }

const std::vector<AABB*>* CulledBoxes() {
    if (!gCulled.valid || gCulled.treeGeneration != TreeIndexGeneration()) return nullptr;
    return &gCulled.boxes;
}

namespace {
void SetMarksInBoxes(const std::vector<AABB*>& boxes, int mark) {
    for (AABB* b : boxes) {
        level_triangle* const* first;
        int count;
        TreeBoxTriangles(b, &first, &count);
        for (int i = 0; i < count; ++i) first[i]->marked = mark;
    }
}

// Marks the triangles of the boxes the frustum walk marked and counts them.
void MarkTrianglesOfVisibleBoxes() {
    gTrigsDrawn = 0;
    gCulled.valid = false;
    if (TreeIndexValid() && MarkedBoxesComplete()) {
        gCulled.boxes.assign(MarkedBoxes().begin(), MarkedBoxes().end());
        SetMarksInBoxes(gCulled.boxes, 1);
        for (AABB* b : gCulled.boxes) gTrigsDrawn += (unsigned long)(b->numPolys > 0 ? b->numPolys : 0);
        gCulled.trigsDrawn = gTrigsDrawn;
        gCulled.treeGeneration = TreeIndexGeneration();
        gCulled.valid = true;
        return;
    }
    for (level_triangle* t = baseLT.next; t; t = t->next) {
        if (t->boundingBox.parent && t->boundingBox.parent->visible) {
            t->marked = 1;
            ++gTrigsDrawn;
        }
    }
}
}  // namespace

void ClearLevelTriangleMarks() {
    if (const std::vector<AABB*>* boxes = CulledBoxes()) {
        SetMarksInBoxes(*boxes, 0);
        gCulled.valid = false;
        return;
    }
    MarkAllTriangles(baseLT.next, 0);
}

void RecalculatePlanesFromMatrices(const float mv[16], const float proj[16]) {
    // clip = projection x modelview; GL matrices are column-major (m[col*4+row]).
    float clip[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += proj[k * 4 + r] * mv[c * 4 + k];
            clip[r][c] = s;
        }
    // right, left, top, bottom, far, near: r3 -/+ r0, r3 -/+ r1, r3 -/+ r2.
    for (int p = 0; p < 6; ++p) {
        int row = p / 2;
        float sign = (p % 2 == 0) ? -1.0f : 1.0f;
        for (int c = 0; c < 4; ++c) planeEqs[p][c] = clip[3][c] + sign * clip[row][c];
    }
}

void RecalculatePlanes() {
    // Identity when no context answers the queries.
    float mv[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float proj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    glGetFloatv(GL_PROJECTION_MATRIX, proj);
    RecalculatePlanesFromMatrices(mv, proj);
}

int CheckBoxWithPlanes(vector_type* points) {
    for (int p = 0; p < 6; ++p) {
        int outside = 0;
        for (int i = 0; i < 8; ++i) {
            const vector_type& v = points[i];
            if (planeEqs[p][0] * v.x + planeEqs[p][1] * v.y + planeEqs[p][2] * v.z + planeEqs[p][3] < 0)
                ++outside;
        }
        if (outside == 8) return 1;
    }
    return 0;
}

int CheckAABBWithPlanes(AABB* b) {
    // Per plane only the corner that lies farthest along the plane's normal:
    // each corner's value, worked out as CheckBoxWithPlanes works it out,
    // grows with the coordinates along the normal's signs (rounding keeps
    // that order), so this corner is outside exactly when all eight are.
    for (const float* e : planeEqs) {
        const vector_type v{e[0] >= 0 ? b->max.x : b->min.x, e[1] >= 0 ? b->max.y : b->min.y,
                            e[2] >= 0 ? b->max.z : b->min.z};
        if (e[0] * v.x + e[1] * v.y + e[2] * v.z + e[3] < 0) return 1;
    }
    return 0;
}

void CheckAABBWithPlanesRecursively(AABB* start) {
    if (!start || CheckAABBWithPlanes(start)) return;
    CheckAABBWithPlanesRecursively(start->sub1);
    CheckAABBWithPlanesRecursively(start->sub2);
    MarkBox(start);
}

void HandleMeshCulling() {
    // Every mark is set through the record of marked boxes, so clearing the
    // recorded ones clears them all.
    ClearMarkedBoxes();
    CheckAABBWithPlanesRecursively(&boxTree);
    MarkTrianglesOfVisibleBoxes();
}

void MarkLevelTrianglesInView() {
    if (!CulledBoxes()) {
        ClearLevelTriangleMarks();
        HandleMeshCulling();
        return;
    }
    // The walk sets only box marks, so the triangles still carry the last
    // culling's marks while it runs.
    ClearMarkedBoxes();
    CheckAABBWithPlanesRecursively(&boxTree);
    if (TreeIndexValid() && MarkedBoxesComplete() && MarkedBoxes() == gCulled.boxes) {
        gTrigsDrawn = gCulled.trigsDrawn;
        return;
    }
    ClearLevelTriangleMarks();
    MarkTrianglesOfVisibleBoxes();
}
