// Shader lines, material defaults, the level's material and bone tables and
// merging a model file into the level mesh.
#include <cstring>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "world/KVE_Mesh.h"

using kvetest::Console;
using kvetest::DataPath;

namespace {

// Adds nothing to ModelTest; each test relies on its set-up having reset the engine and built the
// level tables, which the table test below checks as one material and one bone.
class Materials : public kvetest::ModelTest {};

// The defaults checked are colour and alpha 1, ambient 0.2, diffuse 0.8, specular alpha 1, black
// emission with alpha 1, and every mode field zero.
TEST_F(Materials, DefaultsOfAFreshMaterial) {
    kvnmtrl mat{};
    SetMaterialDefaults(&mat);
    EXPECT_FLOAT_EQ(mat.red, 1.0f);
    EXPECT_FLOAT_EQ(mat.alpha, 1.0f);
    EXPECT_FLOAT_EQ(mat.matAmbient[0], 0.2f);
    EXPECT_FLOAT_EQ(mat.matDiffuse[1], 0.8f);
    EXPECT_FLOAT_EQ(mat.matSpecular[3], 1.0f);
    EXPECT_FLOAT_EQ(mat.matEmission[0], 0.0f);
    EXPECT_FLOAT_EQ(mat.matEmission[3], 1.0f);
    EXPECT_EQ(mat.shadeModel, 0);
    EXPECT_EQ(mat.transparencyMode, 0);
    EXPECT_EQ(mat.mapType, 0);
    EXPECT_FLOAT_EQ(mat.wireSize, 0.0f);
}

// Each line is "key=value", with comma-separated floats for the colours, and all of them are
// applied in turn to the same material.
TEST_F(Materials, EveryShaderKeySetsItsField) {
    kvnmtrl mat{};
    SetMaterialDefaults(&mat);
    InterpretShaderInstruction("smooth=1", &mat, "test.wtf");
    EXPECT_EQ(mat.shadeModel, 1);
    InterpretShaderInstruction("color=0.1,0.2,0.3,0.4", &mat, "test.wtf");
    EXPECT_FLOAT_EQ(mat.red, 0.1f);
    EXPECT_FLOAT_EQ(mat.blue, 0.3f);
    EXPECT_FLOAT_EQ(mat.alpha, 0.4f);
    InterpretShaderInstruction("ambient=0.5,0.5,0.5,0.5", &mat, "test.wtf");
    EXPECT_FLOAT_EQ(mat.matAmbient[3], 0.5f);
    InterpretShaderInstruction("diffuse=1,0,0,0.25", &mat, "test.wtf");
    EXPECT_FLOAT_EQ(mat.matDiffuse[0], 1.0f);
    EXPECT_FLOAT_EQ(mat.matDiffuse[3], 0.25f);
    InterpretShaderInstruction("specular=0.7,0.7,0.7,1", &mat, "test.wtf");
    EXPECT_FLOAT_EQ(mat.matSpecular[2], 0.7f);
    InterpretShaderInstruction("shininess=64", &mat, "test.wtf");
    EXPECT_FLOAT_EQ(mat.matShininess, 64.0f);
    InterpretShaderInstruction("emission=0.1,0.1,0.1,1", &mat, "test.wtf");
    EXPECT_FLOAT_EQ(mat.matEmission[1], 0.1f);
    InterpretShaderInstruction("blend=1", &mat, "test.wtf");
    EXPECT_EQ(mat.transparencyMode, 1);
    InterpretShaderInstruction("wire=2", &mat, "test.wtf");
    EXPECT_FLOAT_EQ(mat.wireSize, 2.0f);
    // Keys are exact and case-sensitive; lines without "=" do nothing.
    kvnmtrl before = mat;
    for (const char* line : {"Smooth=0", "wire 5", "=3", "colour=0,0,0,0", "", "blend"}) {
        InterpretShaderInstruction(line, &mat, "test.wtf");
    }
    // memcmp covers every byte of the struct, so any field touched by the rejected lines would
    // show. "Smooth" and "colour" are unknown keys, "wire 5" and "blend" lack "=", and "=3" has an
    // empty key.
    EXPECT_EQ(std::memcmp(&before, &mat, sizeof mat), 0);
}

// An empty value sets mapType to 1 while materialTexture stays 0, so the material counts as
// textured with no GL texture bound.
TEST_F(Materials, EmptyTextureMarksTheMaterialTexturedWithoutATexture) {
    kvnmtrl mat{};
    SetMaterialDefaults(&mat);
    InterpretShaderInstruction("texture=", &mat, "test.wtf");
    EXPECT_EQ(mat.mapType, 1);
    EXPECT_EQ(mat.materialTexture, 0u);
}

// A path that cannot be loaded leaves mapType at 0 but is still kept in fileName. The failure is
// reported on the console channel the fixture captures.
TEST_F(Materials, MissingTextureFileLeavesTheMaterialUntextured) {
    kvnmtrl mat{};
    SetMaterialDefaults(&mat);
    InterpretShaderInstruction("texture=Textures/none.png", &mat, "test.wtf");
    EXPECT_EQ(mat.mapType, 0);
    EXPECT_STREQ(mat.fileName, "Textures/none.png");
    EXPECT_NE(Console().find("// Load failed: "), std::string::npos) << Console();
}

// MeshEditorAddMaterial appends after Default, makes the new entry current, and gives it the
// default diffuse and no index list. ResetLevelMaterialsAndBones returns to the single Default
// material and the None bone.
TEST_F(Materials, LevelTablesStartWithOneMaterialAndOneBone) {
    EXPECT_EQ(gNumMaterials, 1);
    EXPECT_STREQ(gMaterials[0].name, "Default");
    EXPECT_EQ(gNumBones, 1);
    EXPECT_STREQ(gBones[0].signature, "None");
    EXPECT_STREQ(gBones[0].fourchars, "None");
    MeshEditorAddMaterial("rock");
    EXPECT_EQ(gNumMaterials, 2);
    EXPECT_EQ(gCurMaterial, 1);
    EXPECT_STREQ(gMaterials[1].name, "rock");
    EXPECT_EQ(gMaterials[1].indices, nullptr);
    EXPECT_FLOAT_EQ(gMaterials[1].matDiffuse[0], 0.8f);
    ResetLevelMaterialsAndBones();
    EXPECT_EQ(gNumMaterials, 1);
    EXPECT_EQ(gCurMaterial, 0);
    EXPECT_EQ(gNumBones, 1);
}

// Bones are appended after None and take four-digit codes in file order, and materials are
// appended after Default. Positions are divided by 660 and then multiplied by the scale, so 1320
// with scale 2 becomes 4.
TEST_F(Materials, ImportMergesTheModelIntoTheLevel) {
    Import_Korvane_Mdl(DataPath("two_bones.wtf").c_str(), 2.0f);
    ASSERT_EQ(gNumBones, 3) << Console();
    EXPECT_STREQ(gBones[1].fourchars, "0000");
    EXPECT_STREQ(gBones[2].fourchars, "0001");
    EXPECT_STREQ(gBones[1].signature, "arm");
    // Parent 1 names the entry before the new bones, parent 2 the first new bone.
    EXPECT_EQ(gBones[1].parent, &gBones[0]);
    EXPECT_EQ(gBones[2].parent, &gBones[1]);
    EXPECT_EQ(gNumMaterials, 3);
    EXPECT_STREQ(gMaterials[1].name, "skin");
    EXPECT_FLOAT_EQ(gMaterials[1].green, 0.5f);

    std::vector<mesh_vert*> verts;
    // Vertices are collected in list order from the level's head node, and that order is expected
    // to match their index.
    for (mesh_vert* v = baseMeshVert.next; v; v = v->next) verts.push_back(v);
    ASSERT_EQ(verts.size(), 4u);
    EXPECT_EQ(verts[3]->index, 3u);
    EXPECT_FLOAT_EQ(verts[2]->pos.x, 4.0f);  // 1320 / 660 * 2
    // The pivot vertices carry the bones; the others name a table entry.
    EXPECT_EQ(verts[1]->isBone, 1);
    EXPECT_STREQ(verts[1]->bone1, "0000");
    EXPECT_STREQ(verts[1]->signature, "None");
    // theBone points into gBones. The next test checks that this link still holds after a second
    // import grows the table.
    EXPECT_EQ(verts[1]->theBone, &gBones[1]);
    EXPECT_STREQ(verts[2]->bone1, "0001");
    EXPECT_STREQ(verts[2]->signature, "0000");
    EXPECT_STREQ(verts[0]->bone1, "None");
    EXPECT_EQ(verts[0]->isBone, 0);

    int triangles = 0;
    for (level_triangle* t = baseLT.next; t; t = t->next) {
        ++triangles;
        // Every imported triangle names an imported material, never Default at index 0.
        EXPECT_GE(t->roverudeMaterial, 1);
    }
    EXPECT_EQ(triangles, 4);
    int edges = 0;
    for (mesh_edge* e = baseEdge.next; e; e = e->next) ++edges;
    EXPECT_EQ(edges, 2);
}

// Two imports of the same file give 1 + 2 + 2 = 5 bones, and the second arm lands at index 3 with
// its old code.
TEST_F(Materials, SecondImportKeepsTheFirstBonesReachable) {
    Import_Korvane_Mdl(DataPath("two_bones.wtf").c_str(), 1.0f);
    Import_Korvane_Mdl(DataPath("two_bones.wtf").c_str(), 1.0f);
    // The same names keep their codes; the table grew and every link moved with it.
    ASSERT_EQ(gNumBones, 5);
    EXPECT_STREQ(gBones[3].fourchars, "0000");
    EXPECT_EQ(gBones[2].parent, &gBones[1]);
    EXPECT_EQ(gBones[3].parent, &gBones[2]);  // parent 1: the entry just before
    int bonesFound = 0;
    for (mesh_vert* v = baseMeshVert.next; v; v = v->next) {
        if (!v->theBone) continue;
        ++bonesFound;
        EXPECT_GE(v->theBone, gBones);
        EXPECT_LT(v->theBone, gBones + gNumBones);
    }
    // Each import brings two pivot vertices that carry bones, so four in all, and every pointer
    // lies inside the current table.
    EXPECT_EQ(bonesFound, 4);
}

// The body announces 2 vertices but has only one vertex line, so the load fails. The level keeps
// its one material, one bone and empty vertex list, and a missing file leaves the level unchanged
// as well.
TEST_F(Materials, BrokenImportMergesNothing) {
    std::string path = WriteFile("half.wtf", kvetest::ModelText("#Bones:\n1\narm\n0,1\n#Vertices:\n2\n0,0,0,0\n"));
    Import_Korvane_Mdl(path.c_str(), 1.0f);
    EXPECT_EQ(gNumBones, 1);
    EXPECT_EQ(gNumMaterials, 1);
    EXPECT_EQ(baseMeshVert.next, nullptr);
    EXPECT_NE(Console().find("Broken model file"), std::string::npos);
    Import_Korvane_Mdl((tempDir_ + "/absent.wtf").c_str(), 1.0f);
    EXPECT_EQ(baseMeshVert.next, nullptr);
}

}  // namespace
