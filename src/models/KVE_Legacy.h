// The older model path: Roverude mesh files loaded as cached models with
// bones named per vertex, up to eight materials with their textures, poses
// read from "_poses" files and pose animations from "_anims" files.
#pragma once

#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "KVE.h"

struct mesh_vert;
struct level_triangle;

constexpr int kLegacyMaterials = 8;
constexpr int kLegacyMaterialIndices = 6000;  // vertex indices per material
constexpr int kLegacyMaterialUVs = 2000;      // UV pairs per material
constexpr int kLegacyNameSize = 64;
constexpr int kLegacyBoneNameSize = 256;

struct bonus;

// One vertex of a cached model.
struct vtx_typ {
    unsigned int index;
    vector_type pos;     // world units
    vector_type normal;
    float u, v;
    bonus* bone;         // the bone the vertex hangs on ("None" when unnamed)
    short weight;
    int isBoneOrStray;   // 1 for a vertex no triangle uses
    vtx_typ* next;
};

// One triangle: three vertex numbers and the material it was read under.
struct trio {
    unsigned int indices[3];
    int material;
    vector_type normal;
    trio* next;
};

struct material_type {
    char name[kLegacyNameSize];
    int smooth;
    int mapType;          // 0 plain colour, else textured
    int mapAxis;
    vector_type mapPos, mapSize;
    int transparencyMode;
    int used;             // 1 when the file has this section
    unsigned int materialTexture;
    unsigned int materialTexture2;
    int numIndices;       // vertex indices of the material's triangles
    unsigned int indices[kLegacyMaterialIndices];
    int numUVs;           // UV pairs, one per index as far as they go
    float uvs[kLegacyMaterialUVs * 2];
};

// One bone of a cached model.
struct bonus {
    float leftest, rightest, lowest, highest, nearest, farest;  // extent of its vertices
    vector_type pos;
    char signature[kLegacyBoneNameSize];
    char parentSignature[kLegacyBoneNameSize];
    float angleData[4], secAngleData[4];
    float xang[4], yang[4], zang[4];
    float xpos[4], ypos[4], zpos[4];
    vector_type box[8];
    vector_type boxCenter;
    vector_type planes[6][3];
    int draw, used;
    float weight, frameTime, animStartTime;
    bonus* next;
    bonus* parent;
};

// One bone's setting in a pose.
struct bone_turner {
    bonus* theBone;
    float xang, yang, zang;
    float xpos, ypos, zpos;
    int used;
    bone_turner* next;
};

struct pose {
    bone_turner base;  // head of the bone settings
    char signature[kLegacyNameSize];
    float* data;
    pose* next;
};

struct poseanim_frame {
    pose* thePose;
    long morphTime, delay, timeStamp;  // milliseconds
    poseanim_frame* next;
};

struct pose_animation {
    int numPoses;  // frames
    int lastIndex;
    char signature[kLegacyNameSize + 1];
    long animStart, animDuration;  // milliseconds
    poseanim_frame baseFrame;      // head of the frames
    poseanim_frame* framePtr;
    poseanim_frame* curFrame;
    poseanim_frame* lastFrame;
    pose_animation* next;
};

struct roverude_model {
    vtx_typ baseVertex;
    vtx_typ* vertexPtr;
    trio baseTriangle;
    trio* trianglePtr;
    bonus baseBone;
    bonus* bonePtr;
    pose basePose;
    pose* posePtr;
    pose_animation baseAnim;
    pose_animation* animPtr;
    vector_type bigBox[8];
    vector_type baseBox[8];
    vector_type planes[6][3];
    vector_type tempVec, angles, position;
    float scal;
    float* standardVert;
    float boundingSphereRadius;
    vector_type eRadius, sphereCenter, translatedSphereCenter;
    float height, cradius;
    vector_type oldBoxMin, oldBoxMax, newBoxMin, newBoxMax;
    int usesKVETextureMapping;
    material_type materials[kLegacyMaterials];
    int numVertices, numTriangles;
    char signature[kLegacyNameSize];
    char directory[kPathSize];
    int drawBoxes, hasBox, minusMods, usedMat;
    human_being* parent;
    int displayLists[8];
    mesh_vert* spatVertices[8];
    level_triangle* spatSides[12];
    int parallelepipedShape;
    bonus* spatBones[8];
    roverude_model* next;
};

// Transparency mode handed to texture loading by the legacy loader (the
// last textured material's value).
extern int kTextureStandardAlpha;

// Loads a Roverude file into a zeroed model. 1 when loaded; 0 when the file
// is missing or not a Roverude file (a console message says so); what was
// read is then released with the model's other records by the caller.
int LoadRoverudeModel(roverude_model* model, const char* path);
// Reads a pose file (plain or "KVE_Poses"); the model's earlier poses are
// replaced and its animation frames relinked to the new poses by name.
// A missing file leaves the model as it was.
void ImportModelPoses(roverude_model* model, const char* path);
void LoadModelPosesKVE(roverude_model* model, const char* path);
// Reads an animation file, replacing the model's pose animations.
void ImportModelAnimations(roverude_model* model, const char* path);
void CalculatePoses(roverude_model* model);
void CalculatePose(roverude_model* model, pose* thePose);
// Frees the model and everything it owns (not its textures).
void DisposeRoverudeModel(roverude_model* model);
// Frees a chain of poses (with their bone settings) from `first` on.
void DisposePoses(pose* first);
// Frees the model's pose animations and their frames; the list is empty.
void DisposePoseAnimations(roverude_model* model);

// Frees a chain of plain records linked by `next`, from `first` on.
template <typename T>
void FreeLegacyChain(T* first) {
    while (first) {
        T* next = first->next;
        delete first;
        first = next;
    }
}
// Deletes every cached model's textures and the models; the cache is empty.
void FlushModelCache();

// Path of a listed model file: the game folder, "Models/", the file name.
extern const char kModelPathFormatSpecifier[];

// True for a plain file (not a folder, pipe or device) at the path.
bool IsLegacyFile(const char* path);
// Opens a plain file for reading; null for anything else or a failed open.
FILE* OpenLegacyFile(const char* path);

// Steps of the loader.
void BuildRoverudeModelVertexNormals(roverude_model* model);
void PrepareModelElementLists(roverude_model* model);
void GetRoverudeModelHighs(roverude_model* model, bonus* bones);

// Bones and poses.
bonus* NewBone();
bonus* GetBonePtrBySignature(bonus* first, const char* name);
void LinkBones(bonus* first);
pose* GetPosePtrBySignature(pose* first, const char* name);
// The first pose of each name from `first` on, for looking many names up.
std::unordered_map<std::string_view, pose*> PosesByName(pose* first);
// Turns an axis (x, y, z) and an angle in degrees into rotation angles about
// x, y and z (degrees) that compose as z, then y, then x acting first.
vector_type GetEularAngles(float angle, float x, float y, float z);
