// Models: the native "Korvane Mdl" model records and file format, bones and
// animations, materials and model drawing, and the level's material and bone
// tables that the level mesh uses.
#pragma once

#include <cstdint>
#include <cstdio>

#include "KVE.h"
#include "world/KVE_Mesh.h"
#include "world/pooled_text.h"

constexpr int kModelNameSize = 256;   // names of models, bones, materials, animations
constexpr int kModelPathSize = 1024;  // directory and texture file names
constexpr int kBoneCodeSize = 5;      // four-character bone code and terminator

// One bone of a model. Bone 0 of every model is the root "None" at the origin.
struct kvnbone {
    // What posing and drawing read and write every frame first: the first
    // line holds the pivots, the vertex list and the current pose, the next
    // three the rest box and the posed box.
    vector_type pos;        // rest pivot
    vector_type tpos;       // posed pivot in world space
    unsigned int numIndices;
    unsigned int* indices;  // vertices bound to this bone, ascending
    float xang, yang, zang; // current rotation, degrees
    float xmod, ymod, zmod; // current translation
    vector_type box[8];     // rest box of the bone's own vertices
    vector_type tbox[8];    // posed box
    unsigned int numSubBones;
    kvnbone** subBones;     // child bones, ascending index order
    kvnbone* parent;
    int currentAnimation;   // -1 after loading for file bones
    char signature[kModelNameSize];
    char fourchars[kBoneCodeSize];
    int tempInt;            // while loading: the vertex that gives the pivot
    vector_type planes[6][3];
    KVE_POOLED_ARRAYS
};

// One material: colours, shading, blending, wire and texture of a group of
// triangles.
struct kvnmtrl {
    unsigned int i, j;
    unsigned int numTriangles;
    unsigned int* indices;  // 3 vertex slots per triangle
    float* faceNormals;     // 3 floats per triangle
    float* UVs;             // model: 2 floats per vertex slot; level: 6 per triangle
    long animationStart;
    float red, green, blue, alpha;
    int transparencyMode;   // 1 = alpha blending
    float matAmbient[4];
    float matDiffuse[4];
    float matShininess;
    float matSpecular[4];
    float matEmission[4];
    float wireSize;         // above 0: drawn as lines of this width
    int lux;
    unsigned char shadeModel;  // 1 = smooth (vertex normals), else flat
    // Read by drawing with the fields above; the names below are not.
    unsigned char mapType;  // non-zero when textured; 4 while a texture animation shows
    unsigned int materialTexture;
    // Level materials only: each triangle's own texture (0 = none), drawn
    // when the material itself has no texture.
    unsigned int* triangleTextures;
    char name[kModelNameSize];
    char fileName[kModelPathSize];
};

enum : int { kAnimMorph = 0, kAnimSet = 1, kAnimInert = 2 };

struct kvnaniminstr {
    int instructionType;  // kAnimMorph, kAnimSet, kAnimInert
    int boneNumber;
    float xmod, ymod, zmod, xang, yang, zang;  // targets
    float m[6];   // bone state captured at the first execution
    float m2[6];  // target minus captured state
    unsigned long startTime, endTime;  // milliseconds
    unsigned int numExecutions;
};

struct kvnanim {
    char signature[kModelNameSize];
    unsigned int numInstructions;
    kvnaniminstr* instructions;
    int looping;
    unsigned int currentInstruction;
};

struct kvnbonetimeline {
    int looping;
    int numInstructions;
    kvnaniminstr* instructions;  // copies with absolute clock times
    kvnanim* whichAnimation;
    unsigned long start, end, duration;
    unsigned long timeOffset[3];  // filled by "pushAnim"
    KVE_POOLED_ARRAYS
};

// An extra vertex slot for a vertex that one textured material uses with
// more than one texture coordinate.
struct kvnuvvtxfix {
    unsigned int matNumber;
    unsigned int arrayOffset;  // position in the material's indices
    unsigned int originalVertexIndex;
    float u, v;
    kvnuvvtxfix* next;
};

struct ModelSharedArrays;

// The heads of a model's own lists: its UV-fix slots, vertices, edges and
// triangles, each list starting at a head record that holds no data. Only
// loading, copying, editing and freeing a model walk them, never a frame:
// they are kept out of the model record, which the draw walk reads for
// every object every frame, so that it takes fewer pages.
struct kvnmdl_heads {
    kvnuvvtxfix uvfixes;
    mesh_vert baseMeshVert;
    mesh_edge baseEdge;
    level_triangle baseLT;
    KVE_POOLED_RECORD;
};

struct kvnmdl {
    // What posing and drawing read and write every frame, first and
    // together, so that a walk over thousands of models reads nine lines of
    // each. The first line also holds the model's world box, which posing
    // writes (through SetModelWorldBox, so that the object keeps its centre
    // for the far-to-near order).
    vector_type newBoxMin, newBoxMax;
    unsigned int numBones;
    unsigned int numVertices;
    kvnbone* bones;  // numBones + 1 entries, 0 is the root
    // Posing work space, sized at load so that nothing is allocated per frame:
    // bones in parent-before-child order, each bone's parent index (-1 for
    // the root and for bones that do not hang from it), and one accumulated
    // 4x4 matrix (column-major) per bone for positions and one for normals.
    unsigned int* boneOrder;
    int* boneParents;
    float* boneMatrices;
    unsigned int numUVFixesVertices;
    unsigned int numMaterials;
    kvnuvvtxfix** uvfixesPtrs;
    float* va;              // rest positions, 3 per vertex
    float* vertexNormals;   // rest normals, 3 per slot (vertices + UV fixes)
    float* tva;             // posed positions, 3 per slot
    float* tvertexNormals;  // posed normals, 3 per slot
    kvnmtrl* materials;
    human_being* parent;
    int editing;
    int transformNormals;
    unsigned int numTriangles;
    vector_type sphereCenter, translatedSphereCenter;
    vector_type oldBoxMin, oldBoxMax;
    float boundingSphereRadius;
    // Object matrix of the last PoseObjectModel2 (column-major).
    float objectMatrix[16];
    vector_type bigBox[8];
    vector_type planes[6][3];

    // Kept out of the record (world/pooled_text.h), so that the record takes
    // half the pages: the draw walk reads every model every frame.
    KVE_PooledText<kModelNameSize> signature;  // file name without its directory
    KVE_PooledText<kModelPathSize> directory;  // path up to and including the last divider
    unsigned int numAnimations;
    kvnanim* animations;
    kvnbonetimeline* timelines;  // numBones + 1 entries
    int drawBoxes;  // the editor's box around the chosen object; written through SetObjectBoxMark
    // The heads of the model's own lists (world/side_record.h).
    KVE_SideRecord<kvnmdl_heads> heads;
    mesh_vert** vlist;
    unsigned int numEdges;
    int parallelepipedShape;
    vector_type sizes;
    vector_type scalars;
    vector_type baseBox[8];
    vector_type eRadius;
    float cradius;
    float* boneNormalMatrices;
    // The block of read-only arrays this model shares with other copies of
    // its file (models/model_shared_arrays.h), or null.
    ModelSharedArrays* sharedArrays;
    kvnmdl* next;
    KVE_POOLED_RECORD;
};

// ---------------------------------------------------------------------------
// Native model files
// ---------------------------------------------------------------------------

// Reads a model file into mdl (fields at 0). 1 on success; 0 when the file
// cannot be opened, is not a model file or is broken (a console message says
// why; whatever was allocated is released, the record itself is kept).
int Load_Korvane_Mdl(const char* filename, kvnmdl* mdl);
// Merges a model file into the level mesh, positions times scaleFactor.
void Import_Korvane_Mdl(const char* path, float scaleFactor);
// Frees everything the loader allocated and then the record.
void Dispose_Korvane_Mdl(kvnmdl* mdl);
// Rest bounds: sphere, ellipsoid radii, boxes of the model and of its bones.
void RecalculateModelBounds(kvnmdl* mdl);
// The six faces of bigBox as three corners each.
void ModelBoxToCollisionPlanes2(kvnmdl* mdl);
// The eight corners of the box [mn, mx] in the order every model box uses:
// (minx, miny, maxz), (minx, maxy, maxz), (maxx, maxy, maxz), (maxx, miny,
// maxz), then the same four at minz.
void FillBoxCorners(vector_type box[8], vector_type mn, vector_type mx);
// Loads a model file as an object's model and prints its figures (korvane-info).
// Returns 1 when the file loaded, else 0.
int DescribeNativeModelFile(const char* path, FILE* out);

// ---------------------------------------------------------------------------
// Bones, animations and posing
// ---------------------------------------------------------------------------

void InterpretAnimationInstruction(const char* line, kvnaniminstr* instr);
void ScanAnimationForBoneTimelines(kvnmdl* mdl, kvnanim* anim, long timeShift);
void UpdateModelBones(kvnmdl* mdl, unsigned long tim);
// Whether a bone timeline of any model was given instructions since the
// engine was reset. Until then UpdateModelBones changes nothing on any
// model, and the per-frame update need not look at the models at all.
bool AnyBoneTimelineStarted();
// Noted by whatever gives a timeline instructions (starting an animation,
// copying a model whose timelines hold some).
void NoteBoneTimelineStarted();
// Apply bone bon and, below it, its sub-bones to tva / tvertexNormals / the
// bone boxes (TransformBoneBorders starts from the object matrix of the last
// PoseObjectModel2).
void TransformBoneVertices(kvnmdl* mdl, kvnbone* bon);
void TransformBoneVertexNormals(kvnmdl* mdl, kvnbone* bon);
void TransformBoneBorders(kvnmdl* mdl, kvnbone* bon);
void PoseObjectModel2(kvnmdl* mdl, float xpos, float ypos, float zpos, float xang, float yang,
                      float zang, float unused);
// Steps of drawing that need no graphics context: copies the rest data into
// tva / tvertexNormals, applies the bones and fills the UV-fix slots.
void PrepareModelDrawData(kvnmdl* mdl);

// Four-character bone codes of the level mesh.
struct boneAssignment {
    char fourchars[kBoneCodeSize];
    char longName[kModelNameSize];
};
extern boneAssignment* boneTable;
extern int gNumAssignments;
boneAssignment* FindFreeBoneCodeAndAddToList(const char* name);
const char* GetFourCharCodeFromBoneName(const char* name);
void DeleteBone(const char* code);

// ---------------------------------------------------------------------------
// Materials and drawing
// ---------------------------------------------------------------------------

// Material defaults of a freshly read material.
void SetMaterialDefaults(kvnmtrl* mat);
// Applies one shader line to a material; namedBy is the file that holds the
// line, named when a texture name leading outside the game folder is refused.
void InterpretShaderInstruction(const char* line, kvnmtrl* mat, const char* namedBy);
void Draw_Korvane_Mdl(kvnmdl* mdl, float xpos, float ypos, float zpos, float xang, float yang,
                      float zang, float unused, int dontDraw);
void MaterialToRenderer(kvnmtrl* mat, int unused);
void DrawAllMeshMaterials();
void MeshEditorAddMaterial(const char* name);
void SetBlendingToMasking();
void DrawBox(const vector_type box[8]);

// Global fade applied with the level tint when materials are drawn (1.0
// normally; frame rendering sets it).
extern float gAlpha;

// Level materials and bones: one default material "Default" and one bone
// "None" at start and after a level is left.
extern kvnmtrl* gMaterials;
extern int gNumMaterials;
extern int gCurMaterial;
extern kvnbone* gBones;
extern int gNumBones;
extern int gCurBone;
// Start-up state of the two tables (engine start).
void InitLevelMaterialsAndBones();
// Keeps only the first material and one bone (a level is left).
void ResetLevelMaterialsAndBones();
