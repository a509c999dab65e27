// Frustum planes from the GL matrices, box rejection and the frustum walk;
// the collision walks and the candidate search built on them.
#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <random>

#include "geometry_fixture.h"
#include "gl_window.h"
#include "script/KVE_Scripts.h"
#include "world/KVE_Culling.h"

namespace {
// The identity matrix. It is the modelview wherever the planes should come from the projection
// alone. In the first test it is both matrices, so the clip box is the unit cube.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// glFrustum(l, r, b, t, n, f) as a column-major matrix.
void Frustum(float l, float r, float b, float t, float n, float f, float m[16]) {
    for (int i = 0; i < 16; ++i) m[i] = 0;
    m[0] = 2 * n / (r - l);
    m[5] = 2 * n / (t - b);
    m[8] = (r + l) / (r - l);
    m[9] = (t + b) / (t - b);
    m[10] = -(f + n) / (f - n);
    m[11] = -1;
    m[14] = -2 * f * n / (f - n);
}

// Bit 0 of i picks hi or lo for x, bit 1 for y and bit 2 for z. Corner 0 is lo and corner 7 is hi.
void Corners(vector_type lo, vector_type hi, vector_type out[8]) {
    int k = 0;
    for (int i = 0; i < 8; ++i) out[k++] = {i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
}
}  // namespace

class CullingTest : public GeometryTest {};

TEST_F(CullingTest, PlanesOfTheIdentityAreTheUnitCubeInOrder) {
    RecalculatePlanesFromMatrices(kIdentity, kIdentity);
    // The rows are x <= 1, x >= -1, y <= 1, y >= -1, z <= 1 and z >= -1, which makes index 5 the
    // near plane.
    const float expected[6][4] = {{-1, 0, 0, 1}, {1, 0, 0, 1}, {0, -1, 0, 1},
                                  {0, 1, 0, 1},  {0, 0, -1, 1}, {0, 0, 1, 1}};
    for (int p = 0; p < 6; ++p)
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(expected[p][c], planeEqs[p][c]) << p << "," << c;
}

TEST_F(CullingTest, BoxesAreRejectedOnlyWhollyOutsideOnePlane) {
    float proj[16];
    Frustum(-1, 1, -1, 1, 1, 100, proj);
    RecalculatePlanesFromMatrices(kIdentity, proj);
    // A box is culled only when all eight corners lie outside the same plane. The box that
    // encloses the whole frustum has corners outside every plane but is kept. At z = -10 the left
    // edge is x = -10, so the box reaching only x = -11 is wholly left.
    struct Case {
        const char* name;
        vector_type lo, hi;
        int culled;
    } cases[] = {
        {"in front", {-0.5f, -0.5f, -10}, {0.5f, 0.5f, -5}, 0},
        {"behind the near plane", {-0.5f, -0.5f, -0.9f}, {0.5f, 0.5f, 2}, 1},
        {"one corner just inside near", {-0.5f, -0.5f, -1.001f}, {0.5f, 0.5f, 2}, 0},
        {"beyond far", {-1, -1, -300}, {1, 1, -101}, 1},
        {"left of the view", {-30, -1, -10}, {-11, 1, -9}, 1},
        {"enclosing the frustum", {-500, -500, -500}, {500, 500, 500}, 0},
    };
    for (const Case& c : cases) {
        vector_type pts[8];
        Corners(c.lo, c.hi, pts);
        EXPECT_EQ(c.culled, CheckBoxWithPlanes(pts)) << c.name;
        AABB box{};
        box.min = c.lo;
        box.max = c.hi;
        // The min/max form must give the same answer as the eight-corner form for each case.
        EXPECT_EQ(c.culled, CheckAABBWithPlanes(&box)) << c.name;
    }
}

// The box test looks at one corner per plane; it must answer as the test
// of all eight corners does, also for boxes that touch a plane.
TEST_F(CullingTest, BoxRejectionAgreesWithTheEightCornerTest) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> at(-40.0f, 40.0f), size(0.0f, 12.0f), angle(0.0f, 360.0f);
    int culled = 0;
    for (int view = 0; view < 40; ++view) {
        float proj[16], mv[16];
        Frustum(-1, 1, -0.75f, 0.75f, 0.5f, 60, proj);
        // A camera turned about y and x, somewhere over the boxes.
        const float h = angle(rng) * 3.14159265f / 180, v = (angle(rng) / 4 - 45) * 3.14159265f / 180;
        const float ch = std::cos(h), sh = std::sin(h), cv = std::cos(v), sv = std::sin(v);
        // The three columns of a rotation about y combined with a rotation about x. Each column
        // has unit length and each pair is orthogonal. Column c goes to mv[c*4 + k], the
        // column-major layout GL uses.
        const float r[9] = {ch, sh * sv, -sh * cv, 0, cv, sv, sh, -ch * sv, ch * cv};
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) mv[c * 4 + k] = r[c * 3 + k];
        mv[3] = mv[7] = mv[11] = 0;
        // The camera is translated by up to 10 on each axis.
        mv[12] = at(rng) / 4, mv[13] = at(rng) / 4, mv[14] = at(rng) / 4, mv[15] = 1;
        RecalculatePlanesFromMatrices(mv, proj);
        for (int k = 0; k < 200; ++k) {
            AABB box{};
            box.min = {at(rng), at(rng), at(rng)};
            // Sides lie in [0, 12), so a box can be flat on an axis.
            box.max = {box.min.x + size(rng), box.min.y + size(rng), box.min.z + size(rng)};
            // Every tenth box flat against a plane through one of its faces.
            if (k % 10 == 0) {
                // p steps through the six planes as k goes 0, 10, …, 50 and starts again at 60.
                const int p = k / 10 % 6;
                const float* e = planeEqs[p];
                const float faceX = e[0] >= 0 ? box.max.x : box.min.x;
                // The plane's offset is moved so that the corner farthest along the normal has
                // value 0, and every other corner is at or below it. This exercises the boundary
                // between touching and outside. e aliases planeEqs[p], but only its normal is
                // read, and this line does not change the normal.
                planeEqs[p][3] = -(e[0] * faceX + e[1] * (e[1] >= 0 ? box.max.y : box.min.y) +
                                   e[2] * (e[2] >= 0 ? box.max.z : box.min.z));
            }
            vector_type pts[8];
            Corners(box.min, box.max, pts);
            const int expected = CheckBoxWithPlanes(pts);
            culled += expected;
            ASSERT_EQ(CheckAABBWithPlanes(&box), expected) << "view " << view << " box " << k;
            // This restores the real planes. Without it the moved plane would stay in place for
            // the next nine boxes.
            if (k % 10 == 0) RecalculatePlanesFromMatrices(mv, proj);
        }
    }
    // If no box were culled, the agreement would only cover the all-visible answer.
    EXPECT_GT(culled, 0);
}

TEST_F(CullingTest, PlanesAreReadFromTheGLMatrices) {
    // Tests that need a GL context skip themselves with the reason when none can be made.
    if (!kvetest::MakeGLWindowCurrent(64, 64)) GTEST_SKIP() << kvetest::GLWindowError();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -0.75, 0.75, 1, 50);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -5);
    glRotatef(30, 0, 1, 0);
    // The planes read from the GL state must equal those built from the same matrices read back
    // with glGetFloatv.
    RecalculatePlanes();
    float fromGL[6][4];
    std::memcpy(fromGL, planeEqs, sizeof(fromGL));
    float mv[16], proj[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    glGetFloatv(GL_PROJECTION_MATRIX, proj);
    RecalculatePlanesFromMatrices(mv, proj);
    for (int p = 0; p < 6; ++p)
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(planeEqs[p][c], fromGL[p][c]);
    // The translated origin lies inside the view.
    EXPECT_GT(planeEqs[5][3], 0.0f);
}

TEST_F(CullingTest, TheFrustumWalkMarksAndCountsTheTrianglesOfVisibleBoxes) {
    // 30 triangles in front of the camera (negative z), 30 behind.
    for (int i = 0; i < 30; ++i) {
        // x runs from -3 to 2 and z from -5 to -9, all inside the 90-degree view. The mirrored
        // copies at +z lie behind the camera.
        float x = float(i % 6) - 3, z = -5 - float(i / 6);
        AddTestTriangle({x, 0, z}, {x + 0.5f, 0, z}, {x, 0.5f, z});
        AddTestTriangle({x, 0, -z}, {x + 0.5f, 0, -z}, {x, 0.5f, -z});
    }
    GenerateLevelFromMesh();
    float proj[16];
    Frustum(-1, 1, -1, 1, 1, 100, proj);
    RecalculatePlanesFromMatrices(kIdentity, proj);
    // Marks are cleared first, so that only the walk's marks are counted.
    MarkAllTriangles(baseLT.next, 0);
    HandleMeshCulling();
    unsigned long marked = 0, markedBehind = 0;
    for (level_triangle* t = baseLT.next; t; t = t->next) {
        if (!t->marked) continue;
        ++marked;
        if (t->vertexPtrs[0]->pos.z > 0) ++markedBehind;
        EXPECT_EQ(1, t->boundingBox.parent->visible);
    }
    // The walk's drawn count matches the number of triangles it marked.
    EXPECT_EQ(marked, gTrigsDrawn);
    EXPECT_GE(marked, 30u);
    // The limit is fewer than 30 rather than zero, because a visible box can also hold triangles
    // that lie behind the camera.
    EXPECT_LT(markedBehind, 30u);  // the boxes wholly behind are culled
    // The renderer's reading: exactly the triangles of visible boxes.
    for (level_triangle* t = baseLT.next; t; t = t->next)
        EXPECT_EQ(t->boundingBox.parent->visible, t->marked);
}

TEST_F(CullingTest, CandidateSearchesFindWhatTheWalksMarkInListOrder) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-40, 40), size(0.1f, 3.0f);
    for (int i = 0; i < 600; ++i) {
        // y is squeezed to [-8, 8), so the triangles lie in a thick slab.
        float x = pos(rng), y = pos(rng) * 0.2f, z = pos(rng), s = size(rng);
        AddTestTriangle({x, y, z}, {x + s, y, z}, {x, y + s, z + s * 0.5f});
    }
    GenerateLevelFromMesh();
    std::vector<level_triangle*> found;
    for (int q = 0; q < 60; ++q) {
        const vector_type lo{pos(rng), pos(rng) * 0.2f, pos(rng)};
        const vector_type hi{lo.x + size(rng) * 3, lo.y + size(rng), lo.z + size(rng) * 3};
        // The walk as its callers use it: clear, mark, keep by own box.
        ClearBoxMarks();
        RecursiveBoxCollision(&boxTree, lo, hi);
        std::vector<level_triangle*> expected;
        for (level_triangle* t = baseLT.next; t; t = t->next)
            if (t->boundingBox.parent->visible && BoxesOverlap(t->boundingBox.min, t->boundingBox.max, lo, hi))
                expected.push_back(t);
        // Every triangle whose own box meets the query is found.
        size_t brute = 0;
        for (level_triangle* t = baseLT.next; t; t = t->next)
            if (BoxesOverlap(t->boundingBox.min, t->boundingBox.max, lo, hi)) ++brute;
        // The brute count ignores the tree. Equality shows the walk marked the parent box of every
        // overlapping triangle.
        EXPECT_EQ(brute, expected.size());
        CollectTrianglesInBox(lo, hi, &found);
        // Vector equality also checks that the candidates come back in list order.
        EXPECT_EQ(expected, found) << "box query " << q;

        const vector_type a{pos(rng), pos(rng) * 0.2f, pos(rng)}, b{pos(rng), pos(rng) * 0.2f, pos(rng)};
        ClearBoxMarks();
        RecursiveLineSegmentWorldCollision(&boxTree, a, b, nullptr);
        expected.clear();
        for (level_triangle* t = baseLT.next; t; t = t->next)
            if (t->boundingBox.parent->visible && SegmentTouchesBox(a, b, t->boundingBox.min, t->boundingBox.max))
                expected.push_back(t);
        CollectTrianglesOnSegment(a, b, &found);
        EXPECT_EQ(expected, found) << "segment query " << q;
    }
    // After the level's triangles are deleted the search finds nothing and
    // touches no freed record.
    DeleteVertices(1);
    CollectTrianglesInBox({-100, -100, -100}, {100, 100, 100}, &found);
    EXPECT_TRUE(found.empty());
}

TEST_F(CullingTest, SegmentBoxTestIncludesTheBounds) {
    const vector_type lo{0, 0, 0}, hi{1, 1, 1};
    struct Case {
        vector_type a, b;
        int hit;
    } cases[] = {
        {{-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, 1},   // through
        {{-1, 1, 1}, {2, 1, 1}, 1},               // along an edge
        {{-1, 0.5f, 0.5f}, {-0.1f, 0.5f, 0.5f}, 0},  // stops short
        {{2, 2, 2}, {3, 3, 3}, 0},
        {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, 1},  // a point inside
        {{-1, 2, 0.5f}, {2, 2, 0.5f}, 0},
    };
    // The bounds count as inside: a segment along the edge y = z = 1 touches, and so does a
    // zero-length segment at an interior point.
    for (const Case& c : cases) EXPECT_EQ(c.hit, SegmentTouchesBox(c.a, c.b, lo, hi));
}
