// Graphics state of one material, shared by model drawing and level drawing.
#pragma once

#include "models/KVE_Models.h"

// Front-face shininess, specular, diffuse, ambient and the emission that
// carries the level tint and the global fade:
// (tint + colour + emission - 2) per channel, (gAlpha + alpha + e3 - 2).
void ApplyMaterialColours(const kvnmtrl& mat);
// The emission that ApplyMaterialColours sets.
void MaterialEmission(const kvnmtrl& mat, float emission[4]);
// True when a model material is drawn with its texture and UVs.
inline bool MaterialIsTextured(const kvnmtrl& mat) { return mat.mapType != 0 && mat.UVs; }
// A model material's front faces: filled, or lines of the wire width.
void ApplyModelMaterialFill(const kvnmtrl& mat);
// Alpha blending for blend value 1, opaque otherwise.
void ApplyMaterialBlending(const kvnmtrl& mat);
// True when the material is not drawn at all (blended and fully transparent).
bool MaterialIsInvisible(const kvnmtrl& mat);

// A level material's state before its triangles: colours, fill or lines,
// blending, the texture-coordinate array off, its texture. False when the
// material draws nothing (blended and fully transparent).
bool ApplyLevelMaterialState(const kvnmtrl& mat);
// One level triangle given corner by corner through the current vertex
// arrays: three vertex indices, six texture coordinates (or none), the face
// normal for flat shading (or none), and the triangle's own texture when the
// material shows those (null when it does not).
void DrawLevelTriangle(const kvnmtrl& mat, const unsigned int* indices, const float* uv, const float* faceNormal,
                       const unsigned int* ownTexture);
