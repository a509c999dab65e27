// Pieces shared by the texture files.
#pragma once

#include "render/KVE_Textures.h"

// A current GL context exists (textures can be made).
bool HaveGLContext();
// A new GL texture with mipmaps from an RGBA picture; 0 without a context.
unsigned int UploadTexture(const DecodedImage& img);
// Replaces the pictures of an existing texture (mipmaps rebuilt); 0 without
// a context or a picture.
int UploadTextureInto(unsigned int tex, const DecodedImage& img);
// 1 when a regular file can be opened for reading at path.
int TextureFileExists(const char* path);
