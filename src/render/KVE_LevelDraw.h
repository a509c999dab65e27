// The level mesh's draw data: vertex positions and normals in a GL buffer
// object, and per level material the index, face-normal, texture-coordinate
// and texture arrays of its drawable triangles (visible, not invisible) in
// list order. Built again only when the mesh, its box tree or the material
// table changed, or the GL context is another; every frame then draws the
// triangles of the boxes the culling kept, material by material, each
// material's triangles in list order. Every drawable triangle is also kept as
// three corners of its own (position, vertex and face normal, texture
// coordinates), so that a material's culled triangles go to GL in runs.
#pragma once

#include <vector>

#include "world/KVE_Culling.h"

// Draws the triangles held by the given tree boxes (boxes listed once).
void DrawLevelMeshInBoxes(const std::vector<AABB*>& boxes);
// Draws every drawable triangle.
void DrawWholeLevelMesh();
// Triangles the last draw handed to GL: the drawn ones less those of the
// large boxes' pieces that lie wholly outside the view.
unsigned long LevelTrianglesSubmitted();
// Frees the draw data (the GL buffer too while its context is current).
void ForgetLevelDrawData();
