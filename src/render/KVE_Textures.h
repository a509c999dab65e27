// Still textures (picture files turned into GL textures with mipmaps, cached by
// their path relative to the game folder) and frame-animated textures loaded
// from folders described by "info.txt".
#pragma once

#include <cstddef>

#include "KVE.h"

struct textureFile {
    unsigned int theTexture;
    char fileName[1024];  // path relative to the game folder
    textureFile* next;
};

constexpr int kMaxAnimationFrames = 32;
constexpr int kNumTextureAnimations = 16;

struct animatedTexture {
    unsigned int textures[kMaxAnimationFrames];
    long sampleRate;          // milliseconds per frame
    unsigned long duration;   // sampleRate x frame count of the file
    int numFrames;            // at most 32
    int isAnim;               // 1 when frames are loaded
};

extern textureFile baseTexture;
extern textureFile* texturePtr;
extern animatedTexture gTextureAnimations[kNumTextureAnimations];
extern int gSwapTextureV;

// Decoded picture in RGBA bytes, rows top to bottom.
struct DecodedImage {
    int width = 0;
    int height = 0;
    bool hadAlpha = false;
    unsigned char* pixels = nullptr;  // width * height * 4, owned
    ~DecodedImage();
};
// Decodes a PNG file with libpng. Returns 0 (and leaves img empty) when the
// file is missing or not a PNG libpng accepts.
int DecodePNGFile(const char* path, DecodedImage* img);

// What became of a picture file.
enum class KVE_ImageResult {
    Ok,
    Missing,      // no file at the path
    Undecodable,  // a file, but no picture the player can read
};
// Decodes a picture of any supported format (PNG, JPEG, BMP, TGA, GIF and
// the other formats of SDL2_image), recognised by its content. img stays
// empty unless the result is Ok.
KVE_ImageResult DecodeImageFile(const char* path, DecodedImage* img);
// Loads a picture into a new GL texture with mipmaps; no texture is made
// unless the result is Ok.
KVE_ImageResult LoadTextureFile(const char* path, unsigned int* texture);
// The same, 0 for a missing or unreadable file and 1 for a loaded one.
int LoadTextureWithLibPNG(const char* path, unsigned int* texture);
// The console line of a picture file that exists but cannot be read.
void ReportUnreadablePicture(const char* path);
// The cached texture named exactly `name` (relative to the game folder), or 0.
unsigned int GetTextureByName(const char* name);
// Loads a texture into the cache by its name relative to the game folder (the
// loadtex operation). With an output buffer (of size bufferSize) failures are
// appended there, otherwise written to the console. Returns the texture or 0.
unsigned int LoadTextureIntoCache(const char* name, char* buffer, size_t bufferSize);
// Loads a texture named inside the file namedBy (a model or mesh file) by its
// name relative to the game folder. A name that leads outside the game folder
// is refused with a console line naming namedBy and gives no texture.
unsigned int LoadTextureNamedInFile(const char* name, const char* namedBy);
// Loads a texture given by its full path into the cache under its name
// relative to the game folder. A path outside the game folder gives no
// texture; it is refused with a console line naming namedBy, the file that
// named it. With quietWhenMissing a missing file gives 0 without a message.
unsigned int LoadTextureByPath(const char* fullPath, int quietWhenMissing, const char* namedBy);
// The name of a full path relative to the game folder (the path itself when
// it does not start with the game folder).
const char* NameRelativeToGameFolder(const char* fullPath);
// Loads an animation from a folder with "info.txt" into `anim` (always 1).
int LoadAnimationFromFolder(const char* path, animatedTexture* anim);
// Reads the cached texture named `name` again from its file, into the same
// texture. 1 when it was cached and the file read; a missing or unreadable
// file keeps the old picture.
int ReloadCachedTexture(const char* name);
// Deletes every cached texture and empties the cache.
void EmptyTextureCache();
