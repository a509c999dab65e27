// Importers of outside model formats into the level mesh (Ridevuda text,
// 3DS, LightWave LWO2/LWOB, Wavefront OBJ with MTL) and the detection of a
// model file's format by its content and name.
#pragma once

#include <cstdio>

#include "KVE.h"

struct LWOVMAP;

// Working record of the importers: a 3DS or OBJ material, a LightWave
// surface or a LightWave image clip.
struct material_3DS {
    char name[256];
    int theTexture;
    int index;
    int index2;
    int proj;
    int axis;
    LWOVMAP* vmap;
    vector_type center;
    vector_type size;
    material_3DS* next;
};

// One LightWave UV map: per point coordinates (one slot more than points).
struct LWOVMAP {
    char signature[256];
    int* i;
    float* u;
    float* v;
    int* b;
    int index;
    LWOVMAP* next;
};

// One OBJ texture coordinate.
struct UV_Mapping {
    float u, v;
    UV_Mapping* next;
};

// Formats told apart by ImportModelWithAutoDetect.
enum KVE_ModelFormat {
    kFormatUnknown = 0,
    kFormatLightwave,
    kFormatNative,
    kFormatRidevuda,
    kFormatRoverude,
    kFormat3DS,
    kFormatOBJ,
    kFormatUnreadable,  // the file could not be opened
};

// The format a file would be handed to (no message, nothing read).
KVE_ModelFormat DetectModelFormat(const char* fileName);
// Short lower-case name of a format ("roverude", "native", "ridevuda", "3ds",
// "lwo", "obj"), or "unknown".
const char* ModelFormatName(KVE_ModelFormat format);

// Detects the format of the file at fileName (a full path) and calls one
// reader with the path and scale factor.
void ImportModelWithAutoDetect(char* fileName, float scaleFactor);

// The Ridevuda, 3DS, LightWave and OBJ readers end by regenerating the
// level (GenerateLevelFromMesh), so that what they add is drawn and collided
// with at once. A program that reads model files only to look at the level
// lists can go without: while an ImportListsOnly lives, those four readers
// merge their records and leave the level's vertex normals, draw arrays and
// box tree as they were. Whoever holds one regenerates or empties the level
// before it is drawn or collided with.
class ImportListsOnly {
public:
    ImportListsOnly();
    ~ImportListsOnly();
    ImportListsOnly(const ImportListsOnly&) = delete;
    ImportListsOnly& operator=(const ImportListsOnly&) = delete;
};

void ImportRidevudaModel(char* fileName, float scaleFactor);
void ImportMeshFrom3DS(char* fileName, float scaleFactor);
void ImportLightwaveModel(char* fileName, float scaleFactor);
void ImportWavefrontOBJModel(char* fileName, float scaleFactor);

// 3DS chunk header: little-endian 16-bit id and 32-bit length (header
// included). Returns the number of bytes read (6 when complete).
int Read3DSChunk(FILE* file, unsigned short* id, unsigned int* length);
// Reads bytes up to and including a zero byte; keeps at most size-1 of them
// (always terminated). Returns the number of bytes consumed, -1 at end of file.
int ReadUntilZero(FILE* file, char* buffer, int size);
// 1 when text starts with prefix.
int IsTag(const char* text, const char* prefix);
