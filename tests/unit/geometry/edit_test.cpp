// The mesh-building instructions: face, vertex and line.
#include "geometry_fixture.h"
#include "script/KVE_Scripts.h"

namespace {
// The handlers take a non-const char*, so the text is copied into a buffer of the script line's
// parameter size. The second argument is null.
void Do(void (*handler)(char*, char*), const char* text) {
    char parms[kLineParmsSize];
    KVE_CopyString(parms, text);
    handler(parms, nullptr);
}
}  // namespace

class EditTest : public GeometryTest {};

TEST_F(EditTest, ThreeLinePointsAfterAVertexMakeOneTriangle) {
    Do(kveinstr_vertex, "0,0,0");
    Do(kveinstr_line, "1,0,0");
    Do(kveinstr_line, "0,1,0");
    // Two segments are open so far. No triangle exists until the path returns to its start.
    EXPECT_EQ(2u, CountMeshEdges());
    EXPECT_EQ(0u, CountLevelTriangles());
    Do(kveinstr_line, "0.005,-0.005,0");  // back to the first point, within 0.01
    EXPECT_EQ(3u, CountMeshVerts());
    EXPECT_EQ(3u, CountMeshEdges());
    ASSERT_EQ(1u, CountLevelTriangles());
    level_triangle* t = baseLT.next;
    EXPECT_EQ(1, t->visible);
    // The tree holds the new triangle at once.
    EXPECT_EQ(1, boxTree.numPolys + (boxTree.sub1 ? boxTree.sub1->numPolys : 0) +
                     (boxTree.sub2 ? boxTree.sub2->numPolys : 0));
}

TEST_F(EditTest, DrawingASquareWithItsDiagonalFillsBothHalves) {
    // With this set, every new triangle gets the smooth flag, which is checked below.
    gDefaultSmooth = 1;
    Do(kveinstr_vertex, "0,0,0");
    // The four sides plus the diagonal from (0,0) to (1,1) make five edges and close two
    // triangles.
    for (const char* p : {"1,0,0", "1,1,0", "0,1,0", "0,0,0", "1,1,0"}) Do(kveinstr_line, p);
    EXPECT_EQ(4u, CountMeshVerts());
    EXPECT_EQ(5u, CountMeshEdges());
    EXPECT_EQ(2u, CountLevelTriangles());
    for (level_triangle* t = baseLT.next; t; t = t->next) EXPECT_EQ(1, t->smooth);
    // Repeating an existing edge adds nothing.
    Do(kveinstr_line, "0,0,0");
    EXPECT_EQ(5u, CountMeshEdges());
}

TEST_F(EditTest, FaceSetsTheReferencePointAndSide) {
    gScriptVars.floats[0] = 1;
    gScriptVars.floats[1] = 2;
    gScriptVars.floats[2] = 3;
    // With no numbers given, the point is taken from floats 0 to 2, that is (1, 2, 3).
    Do(kveinstr_face, "out");
    EXPECT_EQ(1, gFaceOut);
    EXPECT_FLOAT_EQ(3.0f, gFacePos.z);
    Do(kveinstr_face, "4,5,6,in");
    EXPECT_EQ(0, gFaceOut);
    EXPECT_FLOAT_EQ(4.0f, gFacePos.x);
    // Any word other than "in" counts as out.
    Do(kveinstr_face, "7,8,9,x");
    EXPECT_EQ(1, gFaceOut);
    Do(kveinstr_face, "");
    EXPECT_EQ(1, gFaceOut);
    EXPECT_FLOAT_EQ(1.0f, gFacePos.x);

    // New triangles turn away from the point with "out".
    Do(kveinstr_face, "0.3,0.3,-5,out");
    Do(kveinstr_vertex, "0,0,0");
    Do(kveinstr_line, "0,1,0");
    Do(kveinstr_line, "1,0,0");
    Do(kveinstr_line, "0,0,0");
    ASSERT_EQ(1u, CountLevelTriangles());
    EXPECT_GT(baseLT.next->normal.z, 0.0f);
}

TEST_F(EditTest, VertexSelectsOrMakesAndNoneClears) {
    Do(kveinstr_vertex, "1,2,3");
    ASSERT_EQ(1u, CountMeshVerts());
    mesh_vert* v = baseMeshVert.next;
    EXPECT_EQ(1, v->selected);
    EXPECT_EQ(1, v->oldSelected);
    // 1.009 is within 0.01 of the existing vertex and selects it. 1.02 is not, so it makes a
    // second vertex.
    Do(kveinstr_vertex, "1.009,2,3");
    EXPECT_EQ(1u, CountMeshVerts());
    Do(kveinstr_vertex, "1.02,2,3");
    EXPECT_EQ(2u, CountMeshVerts());
    EXPECT_EQ(0, v->selected);
    EXPECT_EQ(1, baseMeshVert.next->selected);  // new vertices go to the head
    Do(kveinstr_vertex, "none");
    for (mesh_vert* m = baseMeshVert.next; m; m = m->next) EXPECT_EQ(0, m->selected);
    gScriptVars.floats[0] = 1;
    gScriptVars.floats[1] = 2;
    gScriptVars.floats[2] = 3;
    Do(kveinstr_vertex, "");
    EXPECT_EQ(1, v->selected);
}
