// Graphics state of one material, shared by model drawing and level drawing.
#pragma once

#include "models/KVE_Models.h"

// Front-face shininess, specular, diffuse, ambient and the emission that
// carries the level tint and the global fade:
// (tint + colour + emission - 2) per channel, (gAlpha + alpha + e3 - 2).
void ApplyMaterialColours(const kvnmtrl& mat);
// Alpha blending for blend value 1, opaque otherwise.
void ApplyMaterialBlending(const kvnmtrl& mat);
// True when the material is not drawn at all (blended and fully transparent).
bool MaterialIsInvisible(const kvnmtrl& mat);
