// Globals of the level mesh and their start-up state.
#include <cstdlib>
#include <cstring>

#include "world/KVE_Mesh.h"

// Sentinel heads: each list begins at its head's next, so a head holds no vertex, edge or triangle
// of its own, and an empty list is a null next.
mesh_vert baseMeshVert{};
mesh_edge baseEdge{};
level_triangle baseLT{};
// The cursors start at the heads and go back to them after deletions.
mesh_vert* meshVertPtr = &baseMeshVert;
mesh_edge* edgePtr = &baseEdge;
level_triangle* trigPtr = &baseLT;
mesh_vert* baseMeshVertPtr = &baseMeshVert;
mesh_edge* baseEdgePtr = &baseEdge;
level_triangle* baseLTPtr = &baseLT;

unsigned int gNumVertices = 0;
float* gMeshVertexArray = nullptr;
float* gMeshVertexNormalArray = nullptr;

int gXLocked = 0, gYLocked = 0, gZLocked = 0;
vector_type gLastVertexPos{0, 0, 0};
vector_type gFacePos{0, 0, 0};
int gFaceOut = 0;
int gDefaultSmooth = 0, gDefaultTransparent = 0, gDefaultInvisible = 0;
vector_type gTheVerts[3]{};

namespace {
// Records are freed first, while the heads still link them; clearing the heads before
// DeleteVertices(1) would leave every chain unreachable and never freed.
void ResetMeshGlobals() {
    DeleteVertices(1);
    FreeBoxTree();
    std::free(gMeshVertexArray);
    std::free(gMeshVertexNormalArray);
    gMeshVertexArray = nullptr;
    gMeshVertexNormalArray = nullptr;
    gNumVertices = 0;
    baseMeshVert = mesh_vert{};
    baseEdge = mesh_edge{};
    baseLT = level_triangle{};
    meshVertPtr = &baseMeshVert;
    edgePtr = &baseEdge;
    trigPtr = &baseLT;
    gXLocked = gYLocked = gZLocked = 0;
    gLastVertexPos = vector_type{0, 0, 0};
    gFacePos = vector_type{0, 0, 0};
    gFaceOut = 0;
    gDefaultSmooth = gDefaultTransparent = gDefaultInvisible = 0;
    std::memset(gTheVerts, 0, sizeof(gTheVerts));
}
KVE_ResetRegistration gMeshReset(ResetMeshGlobals);
}  // namespace
