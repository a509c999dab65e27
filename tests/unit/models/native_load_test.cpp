// Loading native model files: the hand-written two-bone model, bounds, UV
// fixes, animations, and broken or hostile files.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "model_fixture.h"

using kvetest::Console;
using kvetest::DataPath;
using kvetest::Dialog;
using kvetest::ModelText;

namespace {

// Adds nothing to kvetest::ModelTest; it only gives these load tests a fixture name of their own.
class NativeLoad : public kvetest::ModelTest {};

TEST_F(NativeLoad, TwoBoneModelHasItsCountsNamesAndTree) {
    kvnmdl* m = Load(DataPath("two_bones.wtf"));
    ASSERT_NE(m, nullptr) << Console();
    EXPECT_STREQ(m->signature, "two_bones.wtf");
    EXPECT_EQ(std::string(m->directory), DataPath(""));
    EXPECT_EQ(m->numBones, 2u);
    EXPECT_EQ(m->numVertices, 4u);
    EXPECT_EQ(m->numEdges, 2u);
    EXPECT_EQ(m->numMaterials, 2u);
    EXPECT_EQ(m->numTriangles, 4u);
    EXPECT_EQ(m->numAnimations, 1u);
    EXPECT_EQ(m->transformNormals, 1);
    EXPECT_EQ(m->editing, 0);

    // The bone array has numBones + 1 entries: slot 0 is the root named "None", so bones[2] is
    // valid although numBones is 2.
    EXPECT_STREQ(m->bones[0].signature, "None");
    EXPECT_STREQ(m->bones[1].signature, "arm");
    EXPECT_STREQ(m->bones[2].signature, "hand");
    // Each file bone comes out of loading with currentAnimation at -1.
    EXPECT_EQ(m->bones[1].currentAnimation, -1);
    // Parents are pointers into the same bones array, so they stay valid only while that array is
    // not moved or reallocated.
    EXPECT_EQ(m->bones[1].parent, &m->bones[0]);
    EXPECT_EQ(m->bones[2].parent, &m->bones[1]);
    // Pivots are the positions of the linked vertices, scaled by 1/660.
    EXPECT_FLOAT_EQ(m->bones[1].pos.x, 1.0f);
    EXPECT_FLOAT_EQ(m->bones[2].pos.x, 2.0f);
    // subBones lists direct children only: the root holds the arm, the arm holds the hand, and the
    // hand holds none.
    ASSERT_EQ(m->bones[0].numSubBones, 1u);
    EXPECT_EQ(m->bones[0].subBones[0], &m->bones[1]);
    ASSERT_EQ(m->bones[1].numSubBones, 1u);
    EXPECT_EQ(m->bones[1].subBones[0], &m->bones[2]);
    EXPECT_EQ(m->bones[2].numSubBones, 0u);
    // Vertices 0 and 3 hang on the root, 1 on the arm, 2 on the hand.
    ASSERT_EQ(m->bones[0].numIndices, 2u);
    EXPECT_EQ(m->bones[0].indices[0], 0u);
    EXPECT_EQ(m->bones[0].indices[1], 3u);
    ASSERT_EQ(m->bones[1].numIndices, 1u);
    EXPECT_EQ(m->bones[1].indices[0], 1u);
    // Every vertex record stores its own slot number, so vlist[k]->index gives back k.
    for (unsigned int k = 0; k < m->numVertices; ++k) EXPECT_EQ(m->vlist[k]->index, k);
    // va packs three floats per vertex, so 3 * 3 + 1 is vertex 3's y, which is 1.
    EXPECT_FLOAT_EQ(m->va[3 * 3 + 1], 1.0f);
}

TEST_F(NativeLoad, HeaderInformationGoesToTheDialog) {
    ASSERT_NE(Load(DataPath("two_bones.wtf")), nullptr);
    // Author, date and notes come in that order, each closed by '|'; the notes keep their own
    // trailing newline.
    EXPECT_EQ(Dialog(), "Ann Smith|2026-01-02|waves hello\n|");
}

TEST_F(NativeLoad, BoundsOfTheRestModelAndItsBones) {
    kvnmdl* m = Load(DataPath("two_bones.wtf"));
    ASSERT_NE(m, nullptr);
    // The vertices span x 0..2 and y 0..1, so the centre is the box midpoint (1, 0.5) and eRadius
    // holds the half sizes (1, 0.5).
    EXPECT_FLOAT_EQ(m->sphereCenter.x, 1.0f);
    EXPECT_FLOAT_EQ(m->sphereCenter.y, 0.5f);
    EXPECT_FLOAT_EQ(m->eRadius.x, 1.0f);
    EXPECT_FLOAT_EQ(m->eRadius.y, 0.5f);
    EXPECT_FLOAT_EQ(m->cradius, 1.0f);
    // sqrt(1.25) is sqrt(1² + 0.5²), the half diagonal of that box in x and y.
    EXPECT_FLOAT_EQ(m->boundingSphereRadius, std::sqrt(1.25f));
    EXPECT_FLOAT_EQ(m->sizes.x, 2.0f);
    EXPECT_FLOAT_EQ(m->sizes.y, 1.0f);
    // A scalar of 1 means the model is at its loaded scale.
    EXPECT_FLOAT_EQ(m->scalars.z, 1.0f);
    // Corner 2 is (maxx, maxy, maxz), corner 4 (minx, miny, minz).
    EXPECT_FLOAT_EQ(m->baseBox[2].x, 2.0f);
    EXPECT_FLOAT_EQ(m->baseBox[2].y, 1.0f);
    EXPECT_FLOAT_EQ(m->baseBox[4].x, 0.0f);
    // Right after loading, the new and old world boxes hold the rest box values too.
    EXPECT_FLOAT_EQ(m->newBoxMax.x, 2.0f);
    EXPECT_FLOAT_EQ(m->oldBoxMin.y, 0.0f);
    // The root's box spans vertices 0 and 3; the hand's is its single vertex.
    EXPECT_FLOAT_EQ(m->bones[0].box[2].y, 1.0f);
    EXPECT_FLOAT_EQ(m->bones[0].box[2].x, 0.0f);
    // With one vertex the hand's box is a point: its min and max corners share x = 2.
    EXPECT_FLOAT_EQ(m->bones[2].box[4].x, 2.0f);
    EXPECT_FLOAT_EQ(m->bones[2].box[2].x, 2.0f);
}

TEST_F(NativeLoad, TexturedMaterialGetsOneExtraSlotPerDifferingCorner) {
    kvnmdl* m = Load(DataPath("two_bones.wtf"));
    ASSERT_NE(m, nullptr);
    // Vertex 0 is used with (0, 0) and then with (0.5, 0.5) by the third triangle.
    ASSERT_EQ(m->numUVFixesVertices, 1u);
    // The fix records the material, the place in that material's indices (third triangle, first
    // corner: 2 * 3 + 0 = 6), and which vertex was duplicated.
    kvnuvvtxfix* fix = m->uvfixesPtrs[0];
    EXPECT_EQ(fix->matNumber, 0u);
    EXPECT_EQ(fix->arrayOffset, 6u);
    EXPECT_EQ(fix->originalVertexIndex, 0u);
    const kvnmtrl& skin = m->materials[0];
    EXPECT_EQ(skin.mapType, 1);
    EXPECT_EQ(skin.materialTexture, 0u);
    EXPECT_EQ(skin.indices[6], 4u);  // numVertices + 0
    // UVs hold two floats per slot, so the new slot 4 starts at UVs[8] and carries the third
    // triangle's (0.5, 0.5).
    EXPECT_FLOAT_EQ(skin.UVs[2 * 4], 0.5f);
    EXPECT_FLOAT_EQ(skin.UVs[2 * 4 + 1], 0.5f);
    EXPECT_FLOAT_EQ(skin.UVs[2 * 2], 1.0f);  // vertex 2 keeps (1, 1)
    // The duplicate slot copies vertex 0's normal into vertexNormals[12..14].
    for (int a = 0; a < 3; ++a) EXPECT_FLOAT_EQ(m->vertexNormals[3 * 4 + a], m->vertexNormals[a]);
    EXPECT_FLOAT_EQ(skin.red, 1.0f);
    EXPECT_FLOAT_EQ(skin.green, 0.5f);
    EXPECT_FLOAT_EQ(skin.blue, 0.25f);
    // The untextured material makes no fixes and keeps its own index slots.
    EXPECT_EQ(m->materials[1].mapType, 0);
    EXPECT_EQ(m->materials[1].shadeModel, 0);
    EXPECT_EQ(m->materials[1].indices[0], 0u);
}

TEST_F(NativeLoad, UVFixesCountDifferencesWithinOneMaterialOnly) {
    // Vertex 0 with three different UVs in one textured material: two extra
    // slots. In a second textured material with yet another UV: none.
    std::string body =
        "#Bones:\n0\n#Vertices:\n3\n0,0,0,0\n660,0,0,0\n0,660,0,0\n#Edges:\n0\n#Materials:\n2\na\n1\ntexture=\n3\n"
        "0,1,2,0,0,1,0,0,1\n0,1,2,0.1,0,1,0,0,1\n0,1,2,0.2,0,1,0,0,1\nb\n1\ntexture=\n1\n0,1,2,0.9,0.9,1,0,0,1\n"
        "#Animations:\n0\n";
    kvnmdl* m = Load(WriteFile("uv.wtf", ModelText(body)));
    ASSERT_NE(m, nullptr) << Console();
    // Vertex 0's first UV keeps its own slot; the second and third each add one, slot 3 at
    // indices[3] and slot 4 at indices[6].
    EXPECT_EQ(m->numUVFixesVertices, 2u);
    EXPECT_EQ(m->materials[0].indices[3], 3u);
    EXPECT_EQ(m->materials[0].indices[6], 4u);
    // Material b has its own UV array, so its (0.9, 0.9) sits in vertex 0's ordinary slot and
    // needs no fix.
    EXPECT_FLOAT_EQ(m->materials[1].UVs[0], 0.9f);
    // An animation count of 0 leaves the animations pointer null rather than pointing at an empty
    // array.
    EXPECT_EQ(m->animations, nullptr);
    EXPECT_EQ(m->numAnimations, 0u);
}

// A textured material keeps a UV pair per vertex slot, so many textured
// materials over many vertices need room in the product of the two counts:
// a small file asking for that is refused before the room is taken. Plain
// materials draw without UVs and take none, so the same file with plain
// materials loads.
TEST_F(NativeLoad, UVRoomOfTexturedMaterialsIsBoundedByTheFile) {
    // 4000 textured materials over 4000 vertices would ask for 4000 × 4000 = 16,000,000 UV pairs
    // from a file of under 200 KB.
    constexpr int kCount = 4000;
    auto model = [](const char* shaderLines) {
        std::string body = "#Bones:\n0\n#Vertices:\n" + std::to_string(kCount) + "\n";
        for (int k = 0; k < kCount; ++k) body += "0,0,0,0\n";
        body += "#Edges:\n0\n#Materials:\n" + std::to_string(kCount) + "\n";
        // Each material draws one triangle on vertices 0, 1 and 3999, so every index is in range
        // and the last vertex is used.
        for (int k = 0; k < kCount; ++k) body += std::string("m\n") + shaderLines + "1\n0,1,3999,0,0,1,0,0,1\n";
        return ModelText(body + "#Animations:\n0\n");
    };
    EXPECT_EQ(Load(WriteFile("textured.wtf", model("1\ntexture=\n"))), nullptr);
    EXPECT_NE(Console().find("more texture coordinates than the file holds"), std::string::npos) << Console();

    // Shader count 0 gives plain materials, which load with no UV array at all.
    kvnmdl* m = Load(WriteFile("plain.wtf", model("0\n")));
    ASSERT_NE(m, nullptr) << Console();
    ASSERT_EQ(m->numMaterials, unsigned(kCount));
    for (unsigned int k = 0; k < m->numMaterials; ++k) ASSERT_EQ(m->materials[k].UVs, nullptr);
    EXPECT_EQ(m->materials[kCount - 1].indices[2], 3999u);
    // There is no assertion here: building draw data for 4000 plain materials passes by returning.
    PrepareModelDrawData(m);
}

TEST_F(NativeLoad, AnimationTimesAndInstructions) {
    kvnmdl* m = Load(DataPath("two_bones.wtf"));
    ASSERT_NE(m, nullptr);
    const kvnanim& a = m->animations[0];
    EXPECT_STREQ(a.signature, "wave");
    ASSERT_EQ(a.numInstructions, 2u);
    // Instruction 0 is a morph on the arm, bone 1, to yang 90 over times 0 to 1000.
    EXPECT_EQ(a.instructions[0].instructionType, kAnimMorph);
    EXPECT_EQ(a.instructions[0].boneNumber, 1);
    EXPECT_FLOAT_EQ(a.instructions[0].yang, 90.0f);
    EXPECT_EQ(a.instructions[0].startTime, 0ul);
    EXPECT_EQ(a.instructions[0].endTime, 1000ul);
    EXPECT_EQ(a.instructions[1].instructionType, kAnimSet);
    EXPECT_EQ(a.instructions[1].startTime, 500ul);
    EXPECT_EQ(a.instructions[1].endTime, 1250ul);
    EXPECT_FLOAT_EQ(a.instructions[1].ymod, 0.5f);
    EXPECT_FLOAT_EQ(a.instructions[1].zang, 45.0f);
}

TEST_F(NativeLoad, InstructionsOutsideTheBonesOrOfUnknownKindAreInert) {
    // Instruction 0 names bone 1 in a file with no bones, 1 names bone -1, and 2 has the unknown
    // kind spin. All three become kAnimInert instead of failing the load. Bone 0, the root, is a
    // valid target, so the last stays a set.
    std::string body =
        "#Bones:\n0\n#Vertices:\n1\n0,0,0,0\n#Edges:\n0\n#Materials:\n0\n#Animations:\n1\nodd\n4\n"
        "0.0009,0\nmorph=1,0,0,0,0,0,0\n0,1\nset=-1,0,0,0,0,0,0\n0,1\nspin=0,0,0,0,0,0,0\n0,1\nset=0,1,2,3,4,5,6\n";
    kvnmdl* m = Load(WriteFile("odd.wtf", ModelText(body)));
    ASSERT_NE(m, nullptr) << Console();
    const kvnanim& a = m->animations[0];
    // A start of 0.0009 is stored as 0 in the whole-number time.
    EXPECT_EQ(a.instructions[0].startTime, 0ul);
    EXPECT_EQ(a.instructions[0].endTime, 0ul);
    EXPECT_EQ(a.instructions[0].instructionType, kAnimInert);
    EXPECT_EQ(a.instructions[1].instructionType, kAnimInert);
    EXPECT_EQ(a.instructions[2].instructionType, kAnimInert);
    EXPECT_EQ(a.instructions[3].instructionType, kAnimSet);
}

TEST_F(NativeLoad, ModelWithoutBonesStillHasTheRoot) {
    // Even when the bone section lists no bones, bones[0] exists and collects the vertices, three
    // in this file.
    kvnmdl* m = Load(DataPath("Models/robot.wtf"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->numBones, 0u);
    EXPECT_STREQ(m->bones[0].signature, "None");
    EXPECT_EQ(m->bones[0].numIndices, 3u);
}

TEST_F(NativeLoad, PreviewIsSkipped) {
    // The preview bytes contain '#' and newlines that would read as section lines, so the loader
    // has to skip exactly the byte count given after #PNG:.
    std::string png = "\x89PNG#junk\n#more";
    std::string text = "Korvane Mdl\n0\n#Author: \n#Date: \n#Notes: \n#PNG: " + std::to_string(png.size()) + "\n" +
                       png + "\n#Bones:\n0\n#Vertices:\n1\n0,0,0,0\n#Edges:\n0\n#Materials:\n0\n#Animations:\n0\n";
    kvnmdl* m = Load(WriteFile("preview.wtf", text));
    ASSERT_NE(m, nullptr) << Console();
    EXPECT_EQ(m->numVertices, 1u);
}

TEST_F(NativeLoad, LongNamesAreCutToTheirFields) {
    // 400 characters overflow each name field; the loader keeps the first 255 instead of refusing
    // the file.
    std::string longName(400, 'n');
    std::string body = "#Bones:\n1\n" + longName + "\n0,1\n#Vertices:\n1\n0,0,0,1\n#Edges:\n0\n#Materials:\n1\n" +
                       longName + "\n0\n0\n#Animations:\n1\n" + longName + "\n0\n";
    kvnmdl* m = Load(WriteFile("long.wtf", ModelText(body)));
    ASSERT_NE(m, nullptr) << Console();
    EXPECT_EQ(std::strlen(m->bones[1].signature), 255u);
    EXPECT_EQ(std::strlen(m->materials[0].name), 255u);
    EXPECT_EQ(std::strlen(m->animations[0].signature), 255u);
}

// Broken and hostile files: refused with a console message, or loaded with
// the bad records left out; never a crash or an out-of-bounds access.
struct BrokenCase {
    // Passed to SCOPED_TRACE so that a failure names its case.
    const char* name;
    std::string text;
    // Whether Load must return a model; some bad records are dropped and the rest of the file
    // still loads.
    bool loads;
    const char* message;  // part of the console text
};

// Builds a file from its five sections in order. The default animation section declares none,
// because most cases break an earlier section.
std::string Body(const char* bones, const char* vertices, const char* edges, const char* materials,
                 const char* animations = "#Animations:\n0\n") {
    return ModelText(std::string("#Bones:\n") + bones + "#Vertices:\n" + vertices + "#Edges:\n" + edges +
                     "#Materials:\n" + materials + animations);
}

std::vector<BrokenCase> BrokenCases() {
    const char* oneVertex = "1\n0,0,0,0\n";
    const char* threeVertices = "3\n0,0,0,0\n660,0,0,0\n0,660,0,0\n";
    // In these bodies a bone line is pivot vertex then parent, where parent 1 is the root and 0 is
    // refused; a vertex's fourth number is its bone, with 0 for the root. Counts larger than the
    // lines behind them are refused. Out-of-range edges and triangles are dropped and counted in
    // the message. The last case's empty message is always found, so that case checks only that
    // the file loads.
    return {
        {"empty file", "", false, "Not a Korvane model file"},
        {"wrong magic", "Korvane Mdl2\n0\n", false, "Not a Korvane model file"},
        {"binary garbage", std::string("\x00\xff\x13Korvane\x00", 11), false, "Not a Korvane model file"},
        {"ends in the header", "Korvane Mdl\n0\n#Author: x\n", false, "ends"},
        {"ends in the notes", "Korvane Mdl\n0\n#Author: \n#Date: \n#Notes: no end", false, "ends in the notes"},
        {"preview past the end", "Korvane Mdl\n0\n#Author: \n#Date: \n#Notes: \n#PNG: 999999\n\n#Bones:\n0\n", false,
         "preview"},
        {"negative preview", "Korvane Mdl\n0\n#Author: \n#Date: \n#Notes: \n#PNG: -50\n\n#Bones:\n0\n", false,
         "preview"},
        {"truncated in the vertices", ModelText("#Bones:\n0\n#Vertices:\n3\n0,0,0,0\n"), false, "Broken model file"},
        {"truncated after a vertex", ModelText("#Bones:\n0\n#Vertices:\n3\n0,0,0,0\n0,0,0,0\n0,0,0,0"), false,
         "ends before the edge section"},
        {"vertex count far larger than the file", ModelText("#Bones:\n0\n#Vertices:\n2000000000\n0,0,0,0\n"), false,
         "does not match"},
        {"negative count", ModelText("#Bones:\n-3\n"), false, "does not match"},
        {"more bones than a model can have", ModelText("#Bones:\n200000\n" + std::string(1100000, '\n')), false,
         "more than a model can have"},
        {"bone count larger than its lines", ModelText("#Bones:\n5\na\nb\n"), false, "Broken model file"},
        {"vertex bone outside the bones", Body("0\n", "1\n0,0,0,1\n", "0\n", "0\n"), false, "outside the bone list"},
        {"negative vertex bone", Body("0\n", "1\n0,0,0,-1\n", "0\n", "0\n"), false, "outside the bone list"},
        {"parent outside the bones", Body("1\na\n0,3\n", oneVertex, "0\n", "0\n"), false, "outside the bone list"},
        {"parent zero", Body("1\na\n0,0\n", oneVertex, "0\n", "0\n"), false, "outside the bone list"},
        {"pivot outside the vertices", Body("1\na\n7,1\n", oneVertex, "0\n", "0\n"), false, "pivot"},
        {"unreadable vertex", Body("0\n", "1\nx,y\n", "0\n", "0\n"), false, "unreadable vertex"},
        {"edge outside the vertices", Body("0\n", oneVertex, "2\n0,0\n0,5\n", "0\n"), true, "1 edges"},
        {"triangle outside the vertices",
         Body("0\n", threeVertices, "0\n", "1\nm\n0\n2\n0,1,2,0,0,0,0,0,0\n0,1,9,0,0,0,0,0,0\n"), true,
         "1 triangles"},
        {"negative triangle index", Body("0\n", threeVertices, "0\n", "1\nm\n0\n1\n-1,1,2,0,0,0,0,0,0\n"), true,
         "1 triangles"},
        {"triangle count larger than its lines", Body("0\n", threeVertices, "0\n", "1\nm\n0\n3\n0,1,2,0,0,0,0,0,0\n"),
         false, "Broken model file"},
        {"shader count larger than its lines", Body("0\n", threeVertices, "0\n", "1\nm\n50\nsmooth=1\n"), false,
         "does not match"},
        {"instruction count larger than its lines",
         Body("0\n", oneVertex, "0\n", "0\n", "#Animations:\n1\nwalk\n3\n0,1\nmorph=0,0,0,0,0,0,0\n"), false,
         "ends before the animation times"},
        {"bone parents in a loop", Body("2\na\nb\n0,3\n0,2\n", "1\n0,0,0,2\n", "0\n", "0\n"), true,
         "do not hang from the root"},
        {"bone its own parent", Body("1\na\n0,2\n", "1\n0,0,0,1\n", "0\n", "0\n"), true, "do not hang from the root"},
        {"no animation section", ModelText("#Bones:\n0\n#Vertices:\n1\n0,0,0,0\n#Edges:\n0\n#Materials:\n0\n"), true,
         ""},
    };
}

TEST_F(NativeLoad, BrokenFilesAreRefusedOrTrimmedWithAMessage) {
    for (const BrokenCase& c : BrokenCases()) {
        SCOPED_TRACE(c.name);
        // Cleared for each case so that one case's message cannot satisfy the next case's search.
        Console().clear();
        kvnmdl* m = Load(WriteFile("broken.wtf", c.text));
        EXPECT_EQ(m != nullptr, c.loads) << Console();
        EXPECT_NE(Console().find(c.message), std::string::npos) << Console();
        if (m) {
            // Whatever loaded can be posed and prepared for drawing.
            UpdateModelBones(m, 1000);
            PoseObjectModel2(m, 0, 0, 0, 0, 0, 0, 0);
            PrepareModelDrawData(m);
        }
    }
}

TEST_F(NativeLoad, LoopedBonesStayAtRestWhenPosed) {
    // Bones 1 and 2 are each other's parents: not reachable from the root.
    kvnmdl* m = Load(WriteFile("loop.wtf", Body("2\na\nb\n0,3\n1,2\n", "2\n660,0,0,1\n0,660,0,2\n", "0\n", "0\n")));
    ASSERT_NE(m, nullptr);
    // Turning bone a would move vertex 0 if the bone were in the tree; tva[0] staying at 1 shows
    // it is left at rest.
    m->bones[1].yang = 90;
    PrepareModelDrawData(m);
    EXPECT_FLOAT_EQ(m->tva[0], 1.0f);
    // Posing at x 5 still carries the box: bone a's min corner moves from 1 to 1 + 5 = 6.
    PoseObjectModel2(m, 5, 0, 0, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(m->bones[1].tbox[4].x, 6.0f);
}

TEST_F(NativeLoad, MissingFileIsRefused) {
    kvnmdl* m = Load(tempDir_ + "/nothing.wtf");
    EXPECT_EQ(m, nullptr);
    EXPECT_NE(Console().find("Could not open model file"), std::string::npos);
}

TEST_F(NativeLoad, DescribeReportsBonesAndAnimations) {
    char* text = nullptr;
    size_t size = 0;
    // open_memstream collects output in a growing buffer; text and size are valid only after
    // fclose, so the string is built after it.
    FILE* out = open_memstream(&text, &size);
    ASSERT_EQ(DescribeNativeModelFile(DataPath("two_bones.wtf").c_str(), out), 1);
    std::fclose(out);
    std::string s(text, size);
    std::free(text);
    EXPECT_NE(s.find("bones: 2\n"), std::string::npos) << s;
    EXPECT_NE(s.find("animations: 1\n"), std::string::npos) << s;
    out = open_memstream(&text, &size);
    // A file that is not a model gives 0; the stream still allocated a buffer, and that buffer
    // must be freed.
    EXPECT_EQ(DescribeNativeModelFile(WriteFile("bad.wtf", "nope").c_str(), out), 0);
    std::fclose(out);
    std::free(text);
}

}  // namespace
