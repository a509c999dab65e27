// Level mesh records: new vertices, deletion, facing, normals and the draw
// arrays of the level materials.
#include <cmath>
#include <vector>

#include "geometry_fixture.h"
#include "models/KVE_Models.h"

using MeshTest = GeometryTest;

// A vertex made by NewEmptyMeshVert stays out of the vertex list until AppendMeshVerts takes it,
// which is why each one that is never appended is released here with std::free.
TEST_F(MeshTest, NewVertexTakesTheNextIndexAndHonoursAxisLocks) {
    mesh_vert* first = NewEmptyMeshVert(vector_type{1, 2, 3});
    EXPECT_EQ(0u, first->index);
    EXPECT_EQ(100, first->weight);
    EXPECT_STREQ("None", first->bone1);
    EXPECT_EQ(1, first->visible);
    EXPECT_EQ(0, first->selected);
    std::free(first);

    // The index is the number of vertices already listed: after five are appended, the next one
    // gets index 5.
    for (int i = 0; i < 5; ++i) AppendMeshVerts(NewEmptyMeshVert(vector_type{0, 0, 0}));
    mesh_vert* next = NewEmptyMeshVert(vector_type{0, 0, 0});
    EXPECT_EQ(5u, next->index);
    std::free(next);

    // With the y axis locked, the given y of 5 is stored as 0 while x keeps its 4, and
    // gLastVertexPos records the stored position rather than the requested one.
    gYLocked = 1;
    mesh_vert* locked = NewEmptyMeshVert(vector_type{4, 5, 6});
    EXPECT_EQ(0.0f, locked->pos.y);
    EXPECT_EQ(4.0f, gLastVertexPos.x);
    EXPECT_EQ(0.0f, gLastVertexPos.y);
    std::free(locked);
}

TEST_F(MeshTest, DeletingSelectedVerticesTakesTheirEdgesAndTriangles) {
    level_triangle* a = AddTestTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    level_triangle* b = AddTestTriangle({5, 0, 0}, {6, 0, 0}, {5, 1, 0});
    AppendMeshEdges(NewMeshEdge(a->vertexPtrs[0], a->vertexPtrs[1]));
    AppendMeshEdges(NewMeshEdge(b->vertexPtrs[0], b->vertexPtrs[1]));
    a->vertexPtrs[1]->selected = 1;
    // Argument 0 removes only the selected vertex, a's second corner. The a edge and triangle a go
    // with it, while a's other two corners and all of b stay, so six vertices become five and b
    // follows the baseLT head.
    DeleteVertices(0);
    EXPECT_EQ(5u, CountMeshVerts());
    EXPECT_EQ(1u, CountMeshEdges());
    ASSERT_EQ(1u, CountLevelTriangles());
    EXPECT_EQ(b, baseLT.next);

    // Argument 1 removes every vertex whatever its selection, and with them all remaining edges
    // and triangles.
    DeleteVertices(1);
    EXPECT_EQ(0u, CountMeshVerts());
    EXPECT_EQ(0u, CountMeshEdges());
    EXPECT_EQ(0u, CountLevelTriangles());
}

TEST_F(MeshTest, InvertingSwapsTheLastTwoCornersWithTheirUVs) {
    // Corners (0,0,0), (1,0,0) and (0,1,0) run counter-clockwise seen from +z, giving normal +z;
    // after the swap they run clockwise, so the normal becomes -z.
    level_triangle* t = AddTestTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    t->u[1] = 0.5f;
    t->v[2] = 0.25f;
    mesh_vert* second = t->vertexPtrs[1];
    EXPECT_FLOAT_EQ(1.0f, t->normal.z);
    InvertTrigFacing(t);
    // Corner 2 now holds the old corner 1 with its u of 0.5, and corner 1 takes the old v[2] of
    // 0.25.
    EXPECT_EQ(second, t->vertexPtrs[2]);
    EXPECT_FLOAT_EQ(0.5f, t->u[2]);
    EXPECT_FLOAT_EQ(0.25f, t->v[1]);
    EXPECT_FLOAT_EQ(-1.0f, t->normal.z);
}

TEST_F(MeshTest, FixFacingTurnsTheTriangleTowardsOrAwayFromThePoint) {
    // Normal +z; the reference point below the triangle (z = -1).
    struct Case {
        // 1 asks for the normal to point away from the reference point, 0 for it to point towards
        // it.
        int out;
        float expectedNormalZ;
    } cases[] = {{1, 1.0f}, {0, -1.0f}};
    for (const Case& c : cases) {
        // Clearing everything first gives each case a fresh triangle with normal +z, not one the
        // previous case may have turned.
        DeleteVertices(1);
        level_triangle* t = AddTestTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        // The point lies at z = -1, below the plane z = 0: out 1 keeps the normal at +z, and out 0
        // flips the triangle to -z.
        FixTriangleFacing(t, vector_type{0.3f, 0.3f, -1}, c.out);
        EXPECT_FLOAT_EQ(c.expectedNormalZ, t->normal.z) << "out " << c.out;
    }
}

TEST_F(MeshTest, FacingMeansTheNormalPointsAgainstOrAcrossTheDirection) {
    struct Case {
        vector_type dir;
        int facing;
    } cases[] = {
        {{0, 0, -1}, 1},   // head-on
        {{1, 0, 0}, 1},    // square on: dot product exactly 0
        {{1, 0, -0.01f}, 1},
        {{0, 0, 1}, 0},    // from behind
        {{1, 0, 0.01f}, 0},
    };
    // The normal is +z, and a direction counts as facing when its dot product with the normal is
    // zero or negative: z of -1, 0 and -0.01 give 1, while 1 and 0.01 give 0.
    for (const Case& c : cases)
        EXPECT_EQ(c.facing, isFrontFacingTo(vector_type{0, 0, 1}, c.dir))
            << c.dir.x << " " << c.dir.y << " " << c.dir.z;
}

TEST_F(MeshTest, VertexNormalsSumTheTrianglesThatUseTheVertex) {
    level_triangle* t = AddTestTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    // A second triangle on the same first vertex, facing +x.
    mesh_vert* b = NewEmptyMeshVert({0, 1, 0});
    mesh_vert* c = NewEmptyMeshVert({0, 0, 1});
    AppendMeshVerts(b);
    AppendMeshVerts(c);
    // The new triangle (0,0,0), (0,1,0), (0,0,1) has edges (0,1,0) and (0,0,1), whose cross
    // product is the normal +x.
    AppendLevelTriangles(NewLevelTriangle(t->vertexPtrs[0], b, c));
    t->vertexPtrs[0]->pos.x = 0;  // unchanged, but collPos must follow pos
    // Vertex 0 is shared, so normals +z and +x sum to (1, 0, 1), which normalised is (√0.5, 0,
    // √0.5); vertex 1 belongs to t alone and keeps +z.
    MakeMeshVertexNormals();
    const vector_type n = t->vertexPtrs[0]->vertexNormal;
    EXPECT_NEAR(std::sqrt(0.5f), n.x, 1e-5);
    EXPECT_NEAR(0.0f, n.y, 1e-5);
    EXPECT_NEAR(std::sqrt(0.5f), n.z, 1e-5);
    EXPECT_FLOAT_EQ(1.0f, t->vertexPtrs[1]->vertexNormal.z);
}

TEST_F(MeshTest, DrawArraysHoldTheMarkedVisibleTrianglesPerMaterial) {
    MeshEditorAddMaterial("second");
    // Adding "second" gives two materials, so exactly one was there before it.
    ASSERT_EQ(2, gNumMaterials);
    level_triangle* t0 = AddTestTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    level_triangle* t1 = AddTestTriangle({0, 0, 1}, {1, 0, 1}, {0, 1, 1});
    level_triangle* t2 = AddTestTriangle({0, 0, 2}, {1, 0, 2}, {0, 1, 2});
    level_triangle* t3 = AddTestTriangle({0, 0, 3}, {1, 0, 3}, {0, 1, 3});
    t1->roverudeMaterial = 1;
    t1->u[2] = 0.75f;
    t2->roverudeMaterial = 7;  // beyond the table: material 0
    t2->theTexture = 42;
    t3->invisible = 1;
    // Every triangle is marked, so t3 can only be kept out of the draw arrays by its invisible
    // flag.
    MarkAllTriangles(baseLT.next, 1);
    MeshListToArray();
    // gNumVertices counts all twelve mesh vertices, those of the invisible t3 included; only the
    // triangle lists are filtered.
    EXPECT_EQ(12u, gNumVertices);
    // Converting writes the fallback material back into the triangle record itself, so the
    // out-of-range 7 becomes 0.
    EXPECT_EQ(0, t2->roverudeMaterial);
    ASSERT_EQ(2u, gMaterials[0].numTriangles);
    ASSERT_EQ(1u, gMaterials[1].numTriangles);
    // Indices are mesh vertex numbers: t1's corners are vertices 3, 4 and 5, coming after t0's 0
    // to 2.
    EXPECT_EQ(3u, gMaterials[1].indices[0]);
    EXPECT_EQ(5u, gMaterials[1].indices[2]);
    // UVs hold six floats per triangle, a u and a v for each corner in turn, so index 4 is the u
    // of t1's corner 2.
    EXPECT_FLOAT_EQ(0.75f, gMaterials[1].UVs[4]);
    EXPECT_EQ(6u, gMaterials[0].indices[3]);  // t0 then t2, list order
    EXPECT_EQ(0u, gMaterials[0].triangleTextures[0]);
    EXPECT_EQ(42u, gMaterials[0].triangleTextures[1]);
    // Vertex 6 is t2's first corner at z = 2, and positions take three floats per vertex, so its z
    // sits at 6 * 3 + 2.
    EXPECT_FLOAT_EQ(2.0f, gMeshVertexArray[6 * 3 + 2]);
    (void)t0;

    // With no triangle marked, both material lists come out empty, so only marked triangles enter
    // them.
    MarkAllTriangles(baseLT.next, 0);
    MeshListToArray();
    EXPECT_EQ(0u, gMaterials[0].numTriangles);
    EXPECT_EQ(0u, gMaterials[1].numTriangles);
}

namespace {
// What a regeneration leaves behind: vertex and material arrays, normals,
// each triangle's own box, tree box (by chain position) and mark, the boxes.
std::vector<float> RegenerationResult() {
    // Everything goes into one float vector so that two runs can be compared with a single
    // equality.
    std::vector<float> r;
    r.push_back(float(gNumVertices));
    r.insert(r.end(), gMeshVertexArray, gMeshVertexArray + gNumVertices * 3);
    r.insert(r.end(), gMeshVertexNormalArray, gMeshVertexNormalArray + gNumVertices * 3);
    for (int m = 0; m < gNumMaterials; ++m) {
        const kvnmtrl& mat = gMaterials[m];
        r.push_back(float(mat.numTriangles));
        for (unsigned k = 0; k < mat.numTriangles * 3; ++k) r.push_back(float(mat.indices[k]));
        r.insert(r.end(), mat.faceNormals, mat.faceNormals + mat.numTriangles * 3);
        r.insert(r.end(), mat.UVs, mat.UVs + mat.numTriangles * 6);
    }
    // Boxes are identified by their place in the chain from boxTree rather than by address, so two
    // runs can match; null or an unknown box gives -1.
    auto boxNumber = [](const AABB* box) {
        int n = 0;
        for (const AABB* b = &boxTree; b; b = b->next, ++n)
            if (b == box) return n;
        return -1;
    };
    for (level_triangle* t = baseLT.next; t; t = t->next) {
        r.insert(r.end(), {t->boundingBox.min.x, t->boundingBox.min.y, t->boundingBox.min.z, t->boundingBox.max.x,
                           t->boundingBox.max.y, t->boundingBox.max.z, float(boxNumber(t->boundingBox.parent)),
                           float(t->marked), float(t->listOrder), float(t->roverudeMaterial)});
    }
    // sub1 goes through boxNumber unchecked, which also yields -1 for null, since the walk never
    // meets a null box.
    for (const AABB* b = &boxTree; b; b = b->next)
        r.insert(r.end(), {b->min.x, b->min.y, b->min.z, b->max.x, b->max.y, b->max.z, float(b->numPolys),
                           float(boxNumber(b->sub1)), float(b->sub2 ? boxNumber(b->sub2) : -1)});
    return r;
}
}  // namespace

// GenerateLevelFromMesh shares walks between its steps; what it leaves must
// be what the steps leave when run one after another, including the draw
// arrays, which take the triangles marked before the tree clears the marks.
TEST_F(MeshTest, RegenerationGivesWhatItsStepsGiveInTurn) {
    MeshEditorAddMaterial("second");
    ASSERT_EQ(2, gNumMaterials);
    for (int i = 0; i < 40; ++i) {
        // Triangles sit on a grid of eight per row, with rows 1.5 apart in z, and the second
        // corner's y cycles over 0, 1 and 2 so that the normals differ.
        const float x = float(i % 8), z = float(i / 8) * 1.5f;
        level_triangle* t = AddTestTriangle({x, 0, z}, {x + 1, float(i % 3), z}, {x, 1, z + 2});
        t->roverudeMaterial = i % 5 == 0 ? 9 : i % 2;  // 9: beyond the table
        t->invisible = i % 7 == 0;
        t->u[1] = 0.1f * float(i);
    }
    // A triangle naming one vertex twice adds its normal to it once.
    level_triangle* twice = AddTestTriangle({0, 0, 0}, {0, 2, 0}, {3, 0, 1});
    // Corner 2 is pointed at corner 0's record, and the normal is recomputed from the three
    // positions.
    twice->vertexPtrs[2] = twice->vertexPtrs[0];
    twice->normal = GetNormalOfTrig(twice->vertexPtrs[0]->pos, twice->vertexPtrs[1]->pos, twice->vertexPtrs[2]->pos);
    // The marks leave out every third triangle. Materials are set again because converting
    // replaces an out-of-range 9 with 0, which would otherwise make the two runs start from
    // different materials.
    auto setMarks = [] {
        int i = 0;
        for (level_triangle* t = baseLT.next; t; t = t->next, ++i) {
            t->marked = i % 3 != 1;
            t->roverudeMaterial = i % 5 == 0 ? 9 : i % 2;
        }
    };
    // The steps in turn are normals, then draw arrays from the marked triangles, then the box
    // tree.
    setMarks();
    MakeMeshVertexNormals();
    MeshListToArray();
    BuildBoxTree();
    const std::vector<float> inTurn = RegenerationResult();
    // More than three boxes means the tree split below its root's children, so the comparison
    // covers deeper boxes too.
    ASSERT_GT(numberOfBoxes, 3);

    // The first run changed both marks and materials, so both are set again before the combined
    // call.
    setMarks();
    GenerateLevelFromMesh();
    // The comparison is exact, float for float.
    EXPECT_EQ(inTurn, RegenerationResult());
}
