// The importers and the format detection: each fixture's counts, positions,
// UVs and textures, and the detection's messages.
#include <cstring>

#include "geometry_fixture.h"
#include "gl_window.h"
#include "models/KVE_Import.h"
#include "models/KVE_Models.h"
#include "render/KVE_Textures.h"
#include "script/KVE_Scripts.h"
#include "world/mesh_record_pool.h"

namespace {
std::vector<level_triangle*> Triangles() {
    std::vector<level_triangle*> v;
    for (level_triangle* t = baseLT.next; t; t = t->next) v.push_back(t);
    return v;
}

void Import(const std::string& path) {
    std::string p = path;
    ImportModelWithAutoDetect(p.data(), 1.0f);
}
}  // namespace

class ImportTest : public GeometryTest {
protected:
    void SetUp() override {
        GeometryTest::SetUp();
        UseFixtureFolderAsGame();
    }
};

TEST_F(ImportTest, RidevudaModelWithMaterialTexture) {
    Import(Fixture("boat.coa"));
    ASSERT_EQ(3u, CountMeshVerts());
    EXPECT_EQ(3u, CountMeshEdges());
    ASSERT_EQ(1u, CountLevelTriangles());
    level_triangle* t = baseLT.next;
    EXPECT_FLOAT_EQ(1.0f, t->vertexPtrs[1]->pos.x);
    EXPECT_FLOAT_EQ(1.0f, t->vertexPtrs[2]->pos.y);
    EXPECT_FLOAT_EQ(0.75f, t->v[0]);  // 0.25 in the file
    EXPECT_FLOAT_EQ(0.0f, t->v[2]);
    EXPECT_FLOAT_EQ(1.0f, t->u[1]);
    EXPECT_STREQ("boat.coa2.png", baseTexture.next ? baseTexture.next->fileName : "");
    EXPECT_EQ(GetTextureByName("boat.coa2.png"), t->theTexture);
    // Regenerated at once: the triangle is in the tree.
    EXPECT_EQ(1, boxTree.numPolys + (boxTree.sub1 ? boxTree.sub1->numPolys : 0));
    EXPECT_TRUE(dialog.empty());
}

TEST_F(ImportTest, ThreeDSObjectWithMaterialAndUVs) {
    Import(Fixture("tri.3ds"));
    ASSERT_EQ(3u, CountMeshVerts());
    ASSERT_EQ(1u, CountLevelTriangles());
    level_triangle* t = baseLT.next;
    // (x, z, -y) / 660: the file's (0, 660, 0) lies at z = -1.
    EXPECT_FLOAT_EQ(-1.0f, t->vertexPtrs[2]->pos.z);
    EXPECT_FLOAT_EQ(0.0f, t->vertexPtrs[2]->pos.y);
    EXPECT_FLOAT_EQ(1.0f, t->vertexPtrs[1]->pos.x);
    EXPECT_FLOAT_EQ(0.75f, t->v[2]);
    EXPECT_FLOAT_EQ(1.0f, t->u[1]);
    EXPECT_EQ(0, t->numConnects);
    ASSERT_NE(nullptr, baseTexture.next);
    EXPECT_STREQ("tex.png", baseTexture.next->fileName);
    EXPECT_EQ(1, baseMeshVert.next->selected);
}

TEST_F(ImportTest, LightwaveQuadSurfacesAndUVMap) {
    Import(Fixture("quad.lwo"));
    ASSERT_EQ(4u, CountMeshVerts());
    auto ts = Triangles();
    ASSERT_EQ(3u, ts.size());  // a quad (two triangles) and a triangle
    // The quad shares the diagonal from its third to its first point.
    EXPECT_EQ(ts[0]->vertexPtrs[2], ts[1]->vertexPtrs[0]);
    EXPECT_EQ(ts[0]->vertexPtrs[0], ts[1]->vertexPtrs[2]);
    EXPECT_EQ(0, ts[0]->numConnects);
    EXPECT_EQ(1, ts[1]->numConnects);
    EXPECT_EQ(2, ts[2]->numConnects);
    // Polygon 0 (the quad, both halves) uses surface 1 "Skin" (UV map),
    // polygon 1 surface 0 "Plain" (planar on z, centre 330, size 660).
    EXPECT_FLOAT_EQ(1.0f, ts[1]->u[0]);   // point 2: (1, 1) -> v 0
    EXPECT_FLOAT_EQ(0.0f, ts[1]->v[0]);
    EXPECT_FLOAT_EQ(0.75f, ts[1]->v[1]);  // point 3: v 0.25
    EXPECT_NEAR(0.0f, ts[2]->u[0], 1e-5);  // point 0 at x 0
    EXPECT_NEAR(1.0f, ts[2]->v[0], 1e-5);  // y 0 -> 1 - 0
    EXPECT_NEAR(1.0f, ts[2]->u[1], 1e-5);  // point 2 at x 660
    const unsigned int tex = GetTextureByName("tex.png");
    ASSERT_NE(nullptr, baseTexture.next);
    EXPECT_STREQ("tex.png", baseTexture.next->fileName);  // the clip's path is cut at its divider
    EXPECT_EQ(tex, ts[0]->theTexture);
    EXPECT_TRUE(console.empty());
}

TEST_F(ImportTest, OlderLightwaveLayoutAndUnsupportedPolygons) {
    Import(Fixture("old.lwo"));
    EXPECT_EQ(3u, CountMeshVerts());
    EXPECT_EQ(1u, CountLevelTriangles());
    EXPECT_TRUE(ConsoleHas("// 1 polys have an unsupported amount of vertices, ie not 1,3 or 4 and will be ignored.\n"));
}

TEST_F(ImportTest, WavefrontObjWithMaterialLibrary) {
    Import(Fixture("cube.obj"));
    ASSERT_EQ(5u, CountMeshVerts());
    auto ts = Triangles();
    ASSERT_EQ(3u, ts.size());  // the quad is split into two, then one triangle
    const unsigned int tex = GetTextureByName("tex.png");
    ASSERT_NE(nullptr, baseTexture.next);
    EXPECT_EQ(tex, ts[0]->theTexture);
    EXPECT_EQ(tex, ts[1]->theTexture);
    EXPECT_EQ(0u, ts[2]->theTexture);  // "usemtl none": no such material
    EXPECT_FLOAT_EQ(1.0f, ts[0]->u[1]);
    EXPECT_FLOAT_EQ(0.0f, ts[0]->v[2]);   // vt 1 1
    EXPECT_FLOAT_EQ(0.75f, ts[1]->v[2]);  // vt 0 0.25
    EXPECT_FLOAT_EQ(0.75f, ts[2]->v[2]);
    EXPECT_FLOAT_EQ(1.0f, ts[2]->vertexPtrs[2]->pos.z);
}

TEST_F(ImportTest, ObjUsemtlFindsEachOfManyMaterialsByName) {
    // Textures are told apart by their GL names.
    if (!kvetest::MakeGLWindowCurrent(64, 64)) GTEST_SKIP() << kvetest::GLWindowError();
    KVE_CopyString(routePath, scratch.c_str());
    const char* pngs[] = {"tex.png", "floor.png", "rgb.png"};
    for (const char* png : pngs) WriteFile(png, kvetest::ReadFile(Fixture(png)));
    // Many materials over three textures, a name defined twice (its last
    // definition counts) and a name with a blank inside.
    const int kMaterials = 3000;
    std::string mtl = "newmtl dup\nmap_Kd tex.png\n";
    for (int i = 0; i < kMaterials; ++i)
        mtl += "newmtl m" + std::to_string(i) + "\nmap_Kd " + pngs[i % 3] + "\n";
    mtl += "newmtl dup\nmap_Kd rgb.png\nnewmtl two words\nmap_Kd floor.png\n";
    WriteFile("many.mtl", mtl);
    std::string obj = "mtllib many.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int i = kMaterials - 1; i >= 0; --i) obj += "usemtl m" + std::to_string(i) + "\nf 1 2 3\n";
    obj += "usemtl dup\nf 1 2 3\nusemtl two words\nf 1 2 3\nusemtl m\nf 1 2 3\n";
    Import(WriteFile("many.obj", obj));

    auto ts = Triangles();
    ASSERT_EQ(size_t(kMaterials) + 3, ts.size());
    unsigned int tex[3];
    for (int k = 0; k < 3; ++k) {
        tex[k] = GetTextureByName(pngs[k]);
        ASSERT_NE(0u, tex[k]) << pngs[k];
    }
    ASSERT_TRUE(tex[0] != tex[1] && tex[1] != tex[2] && tex[0] != tex[2]);
    for (int i = 0; i < kMaterials; ++i)
        ASSERT_EQ(tex[(kMaterials - 1 - i) % 3], ts[size_t(i)]->theTexture) << "face " << i;
    EXPECT_EQ(tex[2], ts[kMaterials]->theTexture);      // dup: its second definition
    EXPECT_EQ(tex[1], ts[kMaterials + 1]->theTexture);  // "two words"
    EXPECT_EQ(0u, ts[kMaterials + 2]->theTexture);      // "m" names no material
}

TEST_F(ImportTest, ImportedRecordsAreFreedWithTheLevelWhicheverWayTheyWereMade) {
    KVE_CopyString(routePath, scratch.c_str());
    // Enough triangles for several blocks of each record type.
    std::string obj;
    const int kSide = 120;
    for (int z = 0; z <= kSide; ++z)
        for (int x = 0; x <= kSide; ++x) obj += "v " + std::to_string(x) + " 0 " + std::to_string(z) + "\n";
    for (int z = 0; z < kSide; ++z)
        for (int x = 0; x < kSide; ++x) {
            const int a = z * (kSide + 1) + x + 1, b = a + 1, c = a + kSide + 1, d = c + 1;
            obj += "f " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(d) + " " +
                   std::to_string(c) + "\n";
        }
    const size_t blocksBefore = MeshRecordBlocks();
    Import(WriteFile("grid.obj", obj));
    ASSERT_EQ(unsigned(2 * kSide * kSide), CountLevelTriangles());
    EXPECT_GT(MeshRecordBlocks(), blocksBefore + 3);
    // Records made one by one live in the same lists.
    AddTestTriangle({0, 5, 0}, {1, 5, 0}, {0, 5, 1});
    // Deleting the selected vertices frees some records of every kind...
    for (mesh_vert* v = baseMeshVert.next; v; v = v->next) v->selected = v->pos.x == 0.0f ? 1 : 0;
    DeleteVertices(0);
    EXPECT_EQ(unsigned(2 * kSide * kSide - 2 * kSide), CountLevelTriangles());  // the added one too
    // ...and deleting the rest gives every block back, the ones being filled
    // too (their used pages would otherwise stay until they are filled up).
    DeleteVertices(1);
    EXPECT_EQ(MeshRecordBlocks(), size_t(0));
}

TEST_F(ImportTest, ImportedVerticesFollowTheLevelAndTakeTheSelection) {
    std::string msh = Fixture("level.msh");
    LoadTrianglesFromRoverudeModel(msh.data(), 1.0f, 0);
    mesh_vert* old = baseMeshVert.next;
    Import(Fixture("boat.coa"));
    EXPECT_EQ(old, baseMeshVert.next);
    EXPECT_EQ(0, old->selected);
    unsigned i = 0;
    for (mesh_vert* v = baseMeshVert.next; v; v = v->next, ++i) {
        EXPECT_EQ(i, v->index);
        EXPECT_EQ(i >= 4 ? 1 : 0, v->selected);
    }
    EXPECT_EQ(3u, CountLevelTriangles());
}

TEST_F(ImportTest, VerticesMergedIntoAnEmptyLevelAreNumberedInListOrder) {
    KVE_CopyString(routePath, scratch.c_str());
    // Fixtures of every reader, and files with vertex lines that cannot be
    // read (their slots are kept for the file's numbering, then left out).
    auto copy = [&](const char* name) { return WriteFile(name, kvetest::ReadFile(Fixture(name))); };
    const std::string files[] = {
        copy("boat.coa"), copy("tri.3ds"), copy("quad.lwo"), copy("cube.obj"),
        WriteFile("gap.obj", "v 0 0 0\nv x 0 0\nv 660 0 0\nv 0 660 0\nf 1 3 4\n"),
        WriteFile("gap.coa", "Ridevuda\rVERTICES\t4\r0\t0\t0\r?\r660\t0\t0\r0\t660\t0\rTRIANGLES\t1\r"
                             "0\t2\t3\t0\r0\t0\t0\t0\t0\t0\r")};
    for (const std::string& file : files) {
        ResetEngine();
        {
            // The merge's numbering, not the regeneration's.
            ImportListsOnly listsOnly;
            Import(file);
        }
        unsigned i = 0;
        for (mesh_vert* v = baseMeshVert.next; v; v = v->next, ++i) {
            EXPECT_EQ(i, v->index) << file;
            EXPECT_EQ(1, v->selected) << file;
        }
        EXPECT_NE(0u, i) << file;
        for (level_triangle* t : Triangles())
            for (mesh_vert* c : t->vertexPtrs) EXPECT_NE(nullptr, c) << file;
    }
    EXPECT_EQ(3u, CountMeshVerts());  // the Ridevuda file with a gap
    EXPECT_EQ(1.0f, Triangles()[0]->vertexPtrs[1]->pos.x);
}

// A program that only looks at the lists imports under ImportListsOnly: the
// four readers merge their records and leave the level's derived data, and
// a regeneration afterwards makes what the import alone would have made.
TEST_F(ImportTest, ListsOnlyImportsLeaveTheRegenerationToTheirCaller) {
    for (const char* file : {"boat.coa", "tri.3ds", "quad.lwo", "cube.obj"}) {
        SCOPED_TRACE(file);
        ResetEngine();
        UseFixtureFolderAsGame();
        Import(Fixture(file));
        const unsigned int vertices = CountMeshVerts(), triangles = CountLevelTriangles();
        ASSERT_GT(triangles, 0u);
        ASSERT_EQ(vertices, gNumVertices);
        const int boxes = numberOfBoxes;
        const AABB root = boxTree;

        ResetEngine();
        UseFixtureFolderAsGame();
        {
            ImportListsOnly listsOnly;
            Import(Fixture(file));
        }
        EXPECT_EQ(vertices, CountMeshVerts());
        EXPECT_EQ(triangles, CountLevelTriangles());
        EXPECT_EQ(0u, gNumVertices);  // no draw arrays yet
        EXPECT_EQ(nullptr, boxTree.sub1);
        EXPECT_EQ(nullptr, baseLT.next->boundingBox.parent);
        GenerateLevelFromMesh();
        EXPECT_EQ(vertices, gNumVertices);
        EXPECT_EQ(boxes, numberOfBoxes);
        EXPECT_EQ(0, std::memcmp(&root.min, &boxTree.min, sizeof(vector_type) * 2));

        // Once the hold is gone the readers regenerate again.
        Import(Fixture(file));
        EXPECT_EQ(2 * vertices, gNumVertices);
    }
}

TEST_F(ImportTest, DetectionByContentAndName) {
    struct Case {
        const char* file;
        std::string content;
        KVE_ModelFormat format;
    } cases[] = {
        {"a.bin", std::string("FORM\0\0\0\4LWOB", 12), kFormatLightwave},
        {"b.bin", "Korvane Mdl\n0\n", kFormatNative},
        {"c.bin", "Ridevuda\r", kFormatRidevuda},
        {"d.bin", "Mesh\t1\t1\r", kFormatRoverude},
        {"e.bin", "MM\x10\0\0\0", kFormat3DS},
        {"f.obj", "v 0 0 0\n", kFormatOBJ},
        {"g.OBJ", "v 0 0 0\n", kFormatUnknown},
        {"h.txt", "", kFormatUnknown},
        {"i.bin", "FORM\0\0\0\4ILBM", kFormatUnknown},
    };
    for (const Case& c : cases) EXPECT_EQ(c.format, DetectModelFormat(WriteFile(c.file, c.content).c_str())) << c.file;

    std::string upper = WriteFile("model.OBJ", "v 0 0 0\n");
    Import(upper);
    EXPECT_TRUE(DialogHas("That file format is not supported. Only Roverude, Ridevuda, 3DS and LWO are supported as of now."));
    Import(scratch + "missing.wtf");
    EXPECT_TRUE(DialogHas("An error occured while attempting to open the file."));
    EXPECT_EQ(0u, CountMeshVerts());
}

TEST_F(ImportTest, ANativeModelMergedWithMeshAddsTrianglesAndNoObject) {
    std::string path = WriteFile("box.wtf",
                                 "Korvane Mdl\n0\n#Author: \n#Date: \n#Notes: \n#PNG: 0\n\n#Bones:\n0\n#Vertices:\n3\n"
                                 "0,0,0,0\n660,0,0,0\n0,660,0,0\n#Edges:\n0\n#Materials:\n1\nskin\n0\n1\n"
                                 "0,1,2,0,0,1,0,0,1\n#Animations:\n0\n");
    Import(path);
    EXPECT_EQ(3u, CountMeshVerts());
    EXPECT_EQ(1u, CountLevelTriangles());
    EXPECT_EQ(nullptr, baseHuman ? baseHuman->next : nullptr);
}

TEST_F(ImportTest, FilesOutsideTheGameFolderAreRefused) {
    KVE_CopyString(routePath, "/nonexistent/game/");
    std::string path = Fixture("boat.coa");
    ImportRidevudaModel(path.data(), 1.0f);
    EXPECT_TRUE(DialogHas("The model file has to be in the Korvane folder or sub-folders of the Korvane folder."));
    EXPECT_EQ(0u, CountMeshVerts());
}

TEST_F(ImportTest, TheMeshInstructionImportsByNameRelativeToTheGame) {
    char parms[] = "\"boat.coa\"";
    kveinstr_mesh(parms, nullptr);
    EXPECT_EQ(1u, CountLevelTriangles());
    char missing[] = "\"nothing here.obj\"";
    kveinstr_mesh(missing, nullptr);
    EXPECT_TRUE(DialogHas("An error occured while attempting to open the file."));
    EXPECT_EQ(1u, CountLevelTriangles());
}

TEST_F(ImportTest, ALastLineWithoutLineEndIsRead) {
    KVE_CopyString(routePath, scratch.c_str());
    std::string obj = WriteFile("last.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3");
    Import(obj);
    EXPECT_EQ(1u, CountLevelTriangles());
    std::string coa = WriteFile("last.coa", "Ridevuda\rVERTICES\t3\r0\t0\t0\r1\t0\t0\r0\t1\t0\rTRIANGLES\t1\r0\t1\t2\t0\r0\t0\t0\t0\t0\t0");
    Import(coa);
    EXPECT_EQ(2u, CountLevelTriangles());
}

TEST_F(ImportTest, ObjFacesMayComeBeforeTheVerticesTheyName) {
    KVE_CopyString(routePath, scratch.c_str());
    // Faces are read once every vertex is known: a face may name a vertex of
    // a later line, and a negative number counts back from the last vertex
    // of the file.
    std::string obj = WriteFile("order.obj", "v 0 0 0\n# faces first\nusemtl a\nf 1 2 4\nv 660 0 0\nv 0 660 0\n"
                                             "\r\nv 0 0 660\nf -1 -2 -3\n");
    Import(obj);
    auto ts = Triangles();
    ASSERT_EQ(2u, ts.size());
    EXPECT_FLOAT_EQ(1.0f, ts[0]->vertexPtrs[1]->pos.x);
    EXPECT_FLOAT_EQ(1.0f, ts[0]->vertexPtrs[2]->pos.z);
    EXPECT_FLOAT_EQ(1.0f, ts[1]->vertexPtrs[0]->pos.z);
    EXPECT_FLOAT_EQ(1.0f, ts[1]->vertexPtrs[1]->pos.y);
    EXPECT_FLOAT_EQ(1.0f, ts[1]->vertexPtrs[2]->pos.x);
}

TEST_F(ImportTest, TextFormatsDivideBy660ThenScale) {
    KVE_CopyString(routePath, scratch.c_str());
    struct Case {
        const char* file;
        std::string content;
    } cases[] = {
        {"odd.obj", "v 10 7 -5\nv 1 0 0\nv 0 1 0\nf 1/1/ 2/1/ 3/1/\n"},
        {"odd.coa", "Ridevuda\rVERTICES\t3\r10\t7\t-5\r1\t0\t0\r0\t1\t0\rTRIANGLES\t1\r0\t1\t2\t0\r0\t0\t0\t0\t0\t0\r"},
    };
    for (const Case& c : cases) {
        for (float factor : {1.0f, 3.0f}) {
            ResetEngine();
            std::string path = WriteFile(c.file, c.content);
            ImportModelWithAutoDetect(path.data(), factor);
            ASSERT_NE(nullptr, baseMeshVert.next) << c.file;
            const vector_type p = baseMeshVert.next->pos;
            EXPECT_EQ(10.0f / 660.0f * factor, p.x) << c.file << " " << factor;
            EXPECT_EQ(7.0f / 660.0f * factor, p.y) << c.file << " " << factor;
            EXPECT_EQ(-5.0f / 660.0f * factor, p.z) << c.file << " " << factor;
        }
    }
}

namespace {
// The level's triangles as "x x x" of their corners' vertices (vertex k of
// the files below lies at x = k) and the corners' u, "; " between them.
std::string TrianglesByVertexAndU() {
    std::string out;
    char buf[96];
    for (level_triangle* t = baseLT.next; t; t = t->next) {
        std::snprintf(buf, sizeof(buf), "%s%g %g %g/%g %g %g", out.empty() ? "" : "; ", t->vertexPtrs[0]->pos.x,
                      t->vertexPtrs[1]->pos.x, t->vertexPtrs[2]->pos.x, t->u[0], t->u[1], t->u[2]);
        out += buf;
    }
    return out;
}
}  // namespace

TEST_F(ImportTest, ObjFaceNumbersCountAmongAllTheFilesVerticesWhereverTheFaceStands) {
    KVE_CopyString(routePath, scratch.c_str());
    std::string v[7];
    for (int k = 1; k < 7; ++k) v[k] = "v " + std::to_string(k * 660) + " 0 0\n";
    struct Case {
        const char* name;
        std::string obj;
        const char* triangles;
        const char* console;  // a message part that must be there (or null)
    } cases[] = {
        {"objects one after another", v[1] + v[2] + v[3] + "f 1 2 3\n" + v[4] + v[5] + v[6] + "f 4 5 6\nf 1 5 6\n",
         "1 2 3/0 0 0; 4 5 6/0 0 0; 1 5 6/0 0 0", nullptr},
        {"a vertex read after the face", v[1] + v[2] + "f 1 2 3\n" + v[3], "1 2 3/0 0 0", nullptr},
        {"negative numbers from the file's last vertex", v[1] + v[2] + v[3] + "f -1 -2 -3\n" + v[4],
         "4 3 2/0 0 0", nullptr},
        {"a fan before its vertices", "f 1 2 3 4\n" + v[1] + v[2] + v[3] + v[4], "1 2 3/0 0 0; 1 3 4/0 0 0",
         nullptr},
        {"a texture coordinate read after the face",
         v[1] + v[2] + v[3] + "vt 0.25 0\nf 1/2 2/1 3/2\nvt 0.5 0\n", "1 2 3/0.5 0.25 0.5", nullptr},
        {"a face refused before and after the vertex it needs", v[1] + v[2] + "f 1 2 9\nf 1 2 -9\n" + v[3],
         "", "2 triangles name vertices that do not exist"},
        {"unreadable faces counted once", v[1] + v[2] + v[3] + "f a b c\nf 1 2 -4\n" + v[4],
         "1 2 1/0 0 0", "1 lines could not be read."},
        {"corners counted once", v[1] + v[2] + v[3] + "vt 1 0\nf 1/1 2/3 3/3\n" + v[4],
         "1 2 3/1 0 0", "2 corners name texture coordinates"},
        {"numbers beyond the largest and smallest long",
         v[1] + v[2] + v[3] + "f 99999999999999999999 1 2\nf -99999999999999999999 1 2\n", "",
         "2 triangles name vertices that do not exist"},
    };
    for (const Case& c : cases) {
        ResetEngine();
        Import(WriteFile("order.obj", c.obj));
        EXPECT_EQ(c.triangles, TrianglesByVertexAndU()) << c.name;
        if (c.console) {
            EXPECT_TRUE(ConsoleHas(c.console)) << c.name;
        } else {
            EXPECT_TRUE(console.empty()) << c.name << ": " << (console.empty() ? "" : console[0]);
        }
    }
}

TEST_F(ImportTest, ObjMaterialsTakeTheirTexturesFromTheLastLibraryTheFileNames) {
    if (!kvetest::MakeGLWindowCurrent(64, 64)) GTEST_SKIP() << kvetest::GLWindowError();
    KVE_CopyString(routePath, scratch.c_str());
    const char* pngs[] = {"tex.png", "floor.png", "rgb.png"};
    for (const char* png : pngs) WriteFile(png, kvetest::ReadFile(Fixture(png)));
    WriteFile("first.mtl", "newmtl a\nmap_Kd tex.png\nnewmtl b\nmap_Kd floor.png\n");
    WriteFile("second.mtl", "newmtl a\nmap_Kd rgb.png\nnewmtl b\nmap_Kd tex.png\n");
    // Faces before any usemtl, materials with no face, a name the library
    // lacks, and the library named again after the faces; the second file
    // also has a vertex after a face that counts back from the last one.
    const std::string faces =
        "f 1 2 3\nusemtl a\nf 1 2 3\nf 1 2 3\nusemtl b\nusemtl a\nusemtl b\nf 1 2 3\nusemtl none\nf 1 2 3\n"
        "usemtl a\nf 1 2 3\n";
    const std::string head = "mtllib first.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (const std::string& obj :
         {head + faces + "mtllib second.mtl\n", head + "f -1 -2 -3\n" + faces + "mtllib second.mtl\nv 0 0 1\n"}) {
        ResetEngine();
        Import(WriteFile("runs.obj", obj));
        const unsigned int tex = GetTextureByName("tex.png"), rgb = GetTextureByName("rgb.png");
        ASSERT_TRUE(tex != 0 && rgb != 0 && tex != rgb);
        EXPECT_EQ(0u, GetTextureByName("floor.png"));  // only the second library was read
        std::vector<unsigned int> got;
        for (level_triangle* t : Triangles()) got.push_back(t->theTexture);
        std::vector<unsigned int> expected = {0, rgb, rgb, tex, 0, rgb};
        if (obj.find("f -1") != std::string::npos) expected.insert(expected.begin(), 0u);
        EXPECT_EQ(expected, got) << obj;
    }
}
