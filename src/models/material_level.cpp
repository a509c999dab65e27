// The level's material table and bone table.
#include <cstdlib>
#include <cstring>

#include "models/KVE_Models.h"

// Holds gNumMaterials used entries within room for gMaterialCapacity. After
// InitLevelMaterialsAndBones, entry 0 is "Default", and gCurMaterial is the entry last added or
// set.
kvnmtrl* gMaterials = nullptr;
int gNumMaterials = 0;
int gCurMaterial = 0;
// InitLevelMaterialsAndBones and ResetLevelMaterialsAndBones both leave exactly one bone, "None".
kvnbone* gBones = nullptr;
int gNumBones = 0;
int gCurBone = 0;

namespace {

// Room in gMaterials: the table grows by doubling, so that a level made of
// many materials is not copied once per material.
int gMaterialCapacity = 0;

// The level mesh sizes these arrays with the C allocator (realloc).
void FreeMaterialArrays(kvnmtrl& mat) {
    // The pointers are nulled after being freed, so freeing the same material twice does no harm.
    std::free(mat.indices);
    std::free(mat.faceNormals);
    std::free(mat.UVs);
    std::free(mat.triangleTextures);
    mat.indices = nullptr;
    mat.faceNormals = nullptr;
    mat.UVs = nullptr;
    mat.triangleTextures = nullptr;
    mat.numTriangles = 0;
}

void SetDefaultBone(kvnbone& bone) {
    bone = kvnbone();
    KVE_CopyString(bone.signature, "None");
    KVE_CopyString(bone.fourchars, "None");
}

void FreeTables() {
    for (int m = 0; m < gNumMaterials; ++m) FreeMaterialArrays(gMaterials[m]);
    delete[] gMaterials;
    delete[] gBones;
    gMaterials = nullptr;
    gBones = nullptr;
    gMaterialCapacity = 0;
    gNumMaterials = 0;
    gNumBones = 0;
    gCurMaterial = 0;
    gCurBone = 0;
}
KVE_ResetRegistration gResetTables(FreeTables);

}  // namespace

void InitLevelMaterialsAndBones() {
    // The old tables go first; a capacity of 1 makes the first added material grow the table to 8
    // entries.
    FreeTables();
    gMaterials = new kvnmtrl[1]();
    gMaterialCapacity = 1;
    SetMaterialDefaults(&gMaterials[0]);
    KVE_CopyString(gMaterials[0].name, "Default");
    gNumMaterials = 1;
    gCurMaterial = 0;
    gBones = new kvnbone[1]();
    SetDefaultBone(gBones[0]);
    gNumBones = 1;
    gCurBone = 0;
}

void ResetLevelMaterialsAndBones() {
    if (!gMaterials || gNumMaterials < 1) {
        InitLevelMaterialsAndBones();
        return;
    }
    // Entry 0 and its arrays stay, and the table's room is not shrunk, so gMaterialCapacity stays
    // valid.
    for (int m = 1; m < gNumMaterials; ++m) FreeMaterialArrays(gMaterials[m]);
    gNumMaterials = 1;
    gCurMaterial = 0;
    delete[] gBones;
    gBones = new kvnbone[1]();
    SetDefaultBone(gBones[0]);
    gNumBones = 1;
    gCurBone = 0;
}

void MeshEditorAddMaterial(const char* name) {
    if (!gMaterials) gMaterialCapacity = 0;  // the table was set up elsewhere
    if (gNumMaterials >= gMaterialCapacity) {
        // A table with fewer than 4 used entries grows to 8; otherwise the count doubles, so 8
        // grows to 16 and 16 to 32.
        const int capacity = gNumMaterials < 4 ? 8 : 2 * gNumMaterials;
        kvnmtrl* grown = new kvnmtrl[capacity]();
        // The bytes are moved with the array pointers included, so each material's arrays are now
        // reached, and later freed, through the new table.
        if (gNumMaterials) std::memcpy(grown, gMaterials, sizeof(kvnmtrl) * gNumMaterials);
        delete[] gMaterials;
        gMaterials = grown;
        gMaterialCapacity = capacity;
    }
    kvnmtrl& mat = gMaterials[gNumMaterials];
    mat = kvnmtrl();
    SetMaterialDefaults(&mat);
    KVE_CopyString(mat.name, name ? name : "");
    mat.fileName[0] = '\0';
    // The new material becomes the current one.
    gCurMaterial = gNumMaterials;
    ++gNumMaterials;
}
