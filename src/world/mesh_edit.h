// Point-by-point building of the level mesh (the vertex and line
// instructions).
#pragma once

#include "world/KVE_Mesh.h"

// The first level vertex within 0.01 of pos on every axis, or null.
mesh_vert* FindMeshVertexNear(vector_type pos);
// Clears the selection; with a point, selects the vertex there (made at the
// head of the list when none is near).
void SelectMeshVertexAt(const vector_type* pos);
// Joins every selected vertex to the vertex at pos (found or made) and fills
// in the triangles the new edges close; the vertex at pos ends selected.
void LineToMeshVertexAt(vector_type pos);
