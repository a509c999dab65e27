// Roverude mesh files: sections, positions, flags, textures, and the order in
// which a second file's records come.
#include "geometry_fixture.h"
#include "models/KVE_Models.h"
#include "render/KVE_Textures.h"

namespace {
// Each line ends with a carriage return, the line end every file in these tests is given.
std::string Lines(std::initializer_list<const char*> lines) {
    std::string s;
    for (const char* l : lines) s += std::string(l) + "\r";
    return s;
}

// At scale 1, vertex 1 at (660, 0, -660) becomes (1, 0, -1); the one edge joins vertices 0 and 1,
// and the one triangle uses vertices 0, 1 and 2.
const std::string kSmallMesh = Lines({"Mesh\t1\t1", "V", "0\t0\t660\t0", "1\t660\t0\t-660", "2\t0\t0\t660",
                                      "E", "0\t1", "M", "MATERIAL\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t1\t1\t1\t0",
                                      "0\t1\t2", "END"});
}  // namespace

class RoverudeTest : public GeometryTest {};

TEST_F(RoverudeTest, ReadsTheFixtureWithMaterialsUVsFlagsAndFiles) {
    UseFixtureFolderAsGame();
    std::string path = Fixture("level.msh");
    // The final 0 keeps records already loaded, while 1 there replaces them, as a later test
    // shows.
    LoadTrianglesFromRoverudeModel(path.data(), 1.0f, 0);
    ASSERT_EQ(4u, CountMeshVerts());
    EXPECT_EQ(5u, CountMeshEdges());
    ASSERT_EQ(2u, CountLevelTriangles());

    // baseMeshVert is a list head, so next->next is the second vertex read, number 1.
    mesh_vert* v1 = baseMeshVert.next->next;
    EXPECT_FLOAT_EQ(1.0f, v1->pos.x);
    EXPECT_STREQ("AB", v1->bone1);
    EXPECT_STREQ("CD", v1->bone2);
    EXPECT_EQ(50, v1->weight);
    EXPECT_EQ(1, v1->selected);

    level_triangle* t0 = baseLT.next;
    level_triangle* t1 = t0->next;
    // UVS of material 0 (no PNG loaded before them: v not flipped).
    EXPECT_FLOAT_EQ(1.0f, t0->u[1]);
    EXPECT_FLOAT_EQ(1.0f, t0->v[2]);
    // Flags "ts" on the first triangle, "--i" on the second.
    EXPECT_EQ(1, t0->transparent);
    EXPECT_EQ(1, t0->smooth);
    EXPECT_EQ(0, t0->invisible);
    EXPECT_EQ(1, t1->invisible);
    EXPECT_EQ(0, t1->transparent);
    // "FILES" gives tex.png to the triangles of material 1.
    EXPECT_EQ(0u, t0->theTexture);
    EXPECT_EQ(GetTextureByName("tex.png"), t1->theTexture);
    textureFile* cached = baseTexture.next;
    ASSERT_NE(nullptr, cached);
    EXPECT_STREQ("tex.png", cached->fileName);
    // Regenerated: the tree holds both triangles.
    EXPECT_EQ(2, boxTree.numPolys + (boxTree.sub1 ? boxTree.sub1->numPolys : 0) +
                     (boxTree.sub2 ? boxTree.sub2->numPolys : 0));
}

TEST_F(RoverudeTest, PositionsAreDividedBy660AndScaled) {
    std::string path = WriteFile("a.msh", kSmallMesh);
    LoadTrianglesFromRoverudeModel(path.data(), 1.0f, 0);
    // This is the second vertex, (660, 0, -660) in the file, divided by 660.
    mesh_vert* v = baseMeshVert.next->next;
    EXPECT_FLOAT_EQ(1.0f, v->pos.x);
    EXPECT_FLOAT_EQ(0.0f, v->pos.y);
    EXPECT_FLOAT_EQ(-1.0f, v->pos.z);
    // Only number and position: weight 100, no bone codes.
    EXPECT_EQ(100, v->weight);
    // Lines that give only a number and a position leave the bone codes empty and isBone at 0.
    EXPECT_STREQ("", v->bone1);
    EXPECT_EQ(0, v->isBone);

    // Everything is cleared before loading again at scale 2, which doubles x to 2.
    DeleteVertices(1);
    LoadTrianglesFromRoverudeModel(path.data(), 2.0f, 0);
    EXPECT_FLOAT_EQ(2.0f, baseMeshVert.next->next->pos.x);

    // Divided first, then scaled, to the last bit.
    for (float factor : {1.0f, 3.0f, 0.5f}) {
        // A fresh engine for each factor means baseMeshVert.next is this file's one vertex.
        ResetEngine();
        // The file ends after its E line with no material section, and the vertex is still kept.
        std::string odd = WriteFile("odd.msh", Lines({"Mesh\t1\t1", "V", "0\t10\t7\t-5", "E"}));
        LoadTrianglesFromRoverudeModel(odd.data(), factor, 0);
        ASSERT_NE(nullptr, baseMeshVert.next);
        const vector_type p = baseMeshVert.next->pos;
        // Exact equality rather than a tolerance: the result must match division by 660 followed
        // by multiplication by the factor, computed in float in that order.
        EXPECT_EQ(10.0f / 660.0f * factor, p.x) << factor;
        EXPECT_EQ(7.0f / 660.0f * factor, p.y) << factor;
        EXPECT_EQ(-5.0f / 660.0f * factor, p.z) << factor;
    }
}

TEST_F(RoverudeTest, ASecondFileComesFirstAndTheOldOnesStayBehind) {
    std::string a = WriteFile("a.msh", kSmallMesh);
    LoadTrianglesFromRoverudeModel(a.data(), 1.0f, 0);
    level_triangle* first = baseLT.next;
    std::string b = WriteFile("b.msh", kSmallMesh);
    LoadTrianglesFromRoverudeModel(b.data(), 1.0f, 0);
    ASSERT_EQ(2u, CountLevelTriangles());
    // The second file's triangle heads the list, and the first file's follows it.
    EXPECT_EQ(first, baseLT.next->next);
    // Vertices add up, three per file.
    EXPECT_EQ(6u, CountMeshVerts());
    // The old vertices lost their selection; the new ones have it.
    EXPECT_EQ(1, baseMeshVert.next->selected);
    EXPECT_EQ(0, baseMeshVert.next->next->next->next->selected);

    // A final 1 replaces what was loaded, so only the one triangle of b is left.
    LoadTrianglesFromRoverudeModel(b.data(), 1.0f, 1);
    EXPECT_EQ(1u, CountLevelTriangles());
}

TEST_F(RoverudeTest, PlanarMappingComputesUVsFromThePositions) {
    // Material 0: planar (1) on axis 2 (x, y), centre (330, 330, 0), size 660.
    std::string text = Lines({"Mesh\t1\t1", "V", "0\t0\t0\t0", "1\t660\t0\t0", "2\t0\t660\t0", "E", "M",
                              "MATERIAL\t0\t0\t0\t0\t1\t0\t2\t330\t330\t0\t660\t660\t660\t0", "0\t1\t2", "END"});
    std::string path = WriteFile("p.msh", text);
    // Corner x values of 0 and 660, around a centre of 330 with a size of 660, give u of 0 and 1,
    // and corner 2's y of 660 gives v of 1.
    LoadTrianglesFromRoverudeModel(path.data(), 1.0f, 0);
    level_triangle* t = baseLT.next;
    ASSERT_NE(nullptr, t);
    EXPECT_NEAR(0.0f, t->u[0], 1e-5);
    EXPECT_NEAR(1.0f, t->u[1], 1e-5);
    EXPECT_NEAR(1.0f, t->v[2], 1e-5);  // no PNG was loaded: v not flipped
}

TEST_F(RoverudeTest, WrongHeaderChangesNothingAndSaysSo) {
    // A second header field of 2 instead of 1 makes the file invalid.
    std::string path = WriteFile("bad.msh", "Mesh\t2\t1\r0\t0\t0\t0\r");
    LoadTrianglesFromRoverudeModel(path.data(), 1.0f, 0);
    EXPECT_TRUE(ConsoleHas("Not a valid roverude file: \"" + path + "\""));
    EXPECT_EQ(0u, CountMeshVerts());
    // ConfirmRoverudeFileWithHeader returns 1 only for a readable file with the right header; a
    // bad header and a missing file both give 0.
    EXPECT_EQ(0, ConfirmRoverudeFileWithHeader(path.data()));
    std::string good = WriteFile("good.msh", kSmallMesh);
    EXPECT_EQ(1, ConfirmRoverudeFileWithHeader(good.data()));
    std::string missing = scratch + "missing.msh";
    EXPECT_EQ(0, ConfirmRoverudeFileWithHeader(missing.data()));
}

TEST_F(RoverudeTest, BrokenFilesAddOnlyWhatCanBeUsed) {
    // Each case names the vertex and triangle counts that must survive and, where not null, a
    // message the console must show.
    struct Case {
        const char* name;
        std::string text;
        unsigned verts, trigs;
        const char* message;
    } cases[] = {
        {"header only", "Mesh\t1\t1", 0, 0, nullptr},
        {"no vertices", Lines({"Mesh\t1\t1", "V", "E", "M", "END"}), 0, 0, nullptr},
        {"truncated in vertices", Lines({"Mesh\t1\t1", "V", "0\t0\t0\t0", "1\t660"}), 1, 0, "could not be read"},
        {"numbers that skip", Lines({"Mesh\t1\t1", "V", "0\t0\t0\t0", "1\t1\t0\t0", "5\t0\t1\t0", "E", "M",
                                     "MATERIAL\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t1\t1\t1\t0", "0\t1\t5", "0\t1\t1",
                                     "END"}),
         2, 1, "outside 0 to count - 1"},
        {"index out of range", Lines({"Mesh\t1\t1", "V", "0\t0\t0\t0", "1\t1\t0\t0", "2\t0\t1\t0", "E",
                                      "0\t99", "M", "MATERIAL\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t1\t1\t1\t0",
                                      "0\t1\t-4", "0\t1\t2", "UVS", "77\t0\t0", "END"}),
         3, 1, "naming unknown vertices"},
        {"non-numeric", Lines({"Mesh\t1\t1", "V", "zero\tx\ty\tz", "0\t0\t0\t0", "1\tnan\t0\t0", "E", "M", "END"}),
         1, 0, "could not be read"},
        {"long codes", Lines({"Mesh\t1\t1", "V", "0\t0\t0\t0\tLONGCODE\tANOTHERONE\t7\tBONECODE", "E", "M", "END"}), 1,
         0, nullptr},
        {"nine materials", [] {
             // Nine MATERIAL sections with one triangle each; only the first eight are taken,
             // which gives eight triangles.
             std::string s = Lines({"Mesh\t1\t1", "V", "0\t0\t0\t0", "1\t1\t0\t0", "2\t0\t1\t0", "E", "M"});
             for (int i = 0; i < 9; ++i) s += Lines({"MATERIAL\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t1\t1\t1\t0", "0\t1\t2"});
             return s + Lines({"END"});
         }(),
         3, 8, "only 8 material sections"},
        {"binary garbage", std::string("Mesh\t1\t1\r\0\xff\xfe\x01\r\x80\x81", 16), 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        // Each case loads into a fresh engine, so its counts concern that file alone.
        ResetEngine();
        std::string path = WriteFile("broken.msh", c.text);
        LoadTrianglesFromRoverudeModel(path.data(), 1.0f, 0);
        EXPECT_EQ(c.verts, CountMeshVerts()) << c.name;
        EXPECT_EQ(c.trigs, CountLevelTriangles()) << c.name;
        if (c.message) EXPECT_TRUE(ConsoleHas(c.message)) << c.name;
    }
    // Codes are cut to four characters.
    std::string path = WriteFile("codes.msh", Lines({"Mesh\t1\t1", "V", "0\t0\t0\t0\tLONGCODE\tX\t7\tBONECODE", "E"}));
    ResetEngine();
    LoadTrianglesFromRoverudeModel(path.data(), 1.0f, 0);
    ASSERT_NE(nullptr, baseMeshVert.next);
    // LONGCODE is cut to LONG for bone1 and BONECODE to BONE for the signature, and the vertex is
    // marked as a bone.
    EXPECT_STREQ("LONG", baseMeshVert.next->bone1);
    EXPECT_STREQ("BONE", baseMeshVert.next->signature);
    EXPECT_EQ(1, baseMeshVert.next->isBone);
}
