// The level mesh: one global list of vertices, one of edges and one of
// triangles, each behind a static head record. Loaders and editing
// instructions append to them; GenerateLevelFromMesh rebuilds the derived
// data (vertex normals, per-material draw arrays, bounding-box tree).
#pragma once

#include "KVE.h"
#include "world/KVE_Culling.h"

struct kvnbone;

struct mesh_vert {
    unsigned int index;
    vector_type pos;
    vector_type collPos;
    float u, v;
    vector_type vertexNormal;
    int selected, oldSelected;
    int culled[6];
    int visible;
    int isBone;
    kvnbone* theBone;
    kvnbone* parent;
    short weight;
    char signature[5];
    char bone1[5];
    char bone2[5];
    int boneIndex;
    int marked;
    mesh_vert* next;
};

struct mesh_edge {
    mesh_vert* v1;
    mesh_vert* v2;
    unsigned int indices[2];
    int borderEdge;
    int visible;
    mesh_edge* next;
};

struct shadow_poly {
    vector_type pts[4];
    shadow_poly* next;
};

struct level_triangle {
    vector_type normal;
    mesh_vert* vertexPtrs[3];
    vector_type plane[3];
    int numConnects;
    float u[3], v[3];
    int roverudeMaterial;
    unsigned int theTexture;
    int transparent, smooth;
    plane_type* thePlane;
    int drawn, visible;
    int invisible;
    int indices[3];
    shadow_poly* shadowPolys;
    int marked;
    AABB boundingBox;
    level_triangle* next;
    // Position in the list, set when the tree is rebuilt (query ordering).
    unsigned int listOrder;
};

// List heads (the lists start at their `next`), cursors and head pointers.
extern mesh_vert baseMeshVert;
extern mesh_edge baseEdge;
extern level_triangle baseLT;
extern mesh_vert* meshVertPtr;
extern mesh_edge* edgePtr;
extern level_triangle* trigPtr;
extern mesh_vert* baseMeshVertPtr;
extern mesh_edge* baseEdgePtr;
extern level_triangle* baseLTPtr;

// Draw arrays of the level vertices (three floats per vertex).
extern unsigned int gNumVertices;
extern float* gMeshVertexArray;
extern float* gMeshVertexNormalArray;

// Set once any PNG texture was loaded: v coordinates are then flipped (1 - v).
extern int gSwapTextureV;
// Axis locks of new vertices and the position of the last one made.
extern int gXLocked, gYLocked, gZLocked;
extern vector_type gLastVertexPos;
// Orientation of triangles made by the line instruction.
extern vector_type gFacePos;
extern int gFaceOut;
// Flags of new triangles made by the importers and the line instruction.
extern int gDefaultSmooth, gDefaultTransparent, gDefaultInvisible;
// Corner buffer filled by TriangleCollPlane.
extern vector_type gTheVerts[3];

// A position in model-file units (1/660 of a world unit) in world units:
// divided by 660, then multiplied by the import's scale factor.
inline vector_type FileUnitsToWorld(float x, float y, float z, float scale) {
    return vector_type{x / roverude_modelScaleFactor * scale, y / roverude_modelScaleFactor * scale,
                       z / roverude_modelScaleFactor * scale};
}

// Roverude mesh files.
void LoadTrianglesFromRoverudeModel(char* fileName, float modelImportFactor, int clearAll);
int ConfirmRoverudeFileWithHeader(char* fileName);

// Regeneration of the derived data.
void GenerateLevelFromMesh();
void MakeMeshVertexNormals();
void MeshListToArray();

// Editing.
void DeleteVertices(int all);
mesh_vert* NewEmptyMeshVert(vector_type pos);
// The same with a given index (loaders number vertices themselves; this
// spares the walk of the whole list for the next free number).
mesh_vert* NewMeshVertWithIndex(vector_type pos, unsigned int index);
void InvertTrigFacing(level_triangle* trig);
void FixTriangleFacing(level_triangle* trig, vector_type facePos, int out);
vector_type* TriangleCollPlane(level_triangle* trig);
void MarkAllTriangles(level_triangle* base, int trueOrFalse);
// True (1) when the triangle faces against dir (dot product <= 0).
int isFrontFacingTo(vector_type normal, vector_type dir);

// A new triangle with every field at its loaded default (visible 1, no
// texture, no links), corners a, b, c and its normal computed; not linked.
level_triangle* NewLevelTriangle(mesh_vert* a, mesh_vert* b, mesh_vert* c);
// A new edge v1-v2 with `visible` 1; not linked.
mesh_edge* NewMeshEdge(mesh_vert* v1, mesh_vert* v2);

// The same three made side by side in large blocks, for loaders that make
// many at once. Every level record, pooled or not, is freed by
// DeleteVertices (FreeMeshRecord, world/mesh_record_pool.h), never by free().
mesh_vert* NewPooledMeshVert(vector_type pos, unsigned int index);
level_triangle* NewPooledLevelTriangle(mesh_vert* a, mesh_vert* b, mesh_vert* c);
mesh_edge* NewPooledMeshEdge(mesh_vert* v1, mesh_vert* v2);

// Appending whole chains at the ends of the level lists (null is fine).
void AppendMeshVerts(mesh_vert* first);
void AppendMeshEdges(mesh_edge* first);
void AppendLevelTriangles(level_triangle* first);
// Renumbers all level vertices from 0 in list order.
void RenumberMeshVertices();
// Clears `selected` on every level vertex.
void UnselectAllMeshVerts();

// Counts of the level lists.
unsigned int CountMeshVerts();
unsigned int CountMeshEdges();
unsigned int CountLevelTriangles();
