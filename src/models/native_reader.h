// Line reading shared by the two readers of native model files (the object
// model loader and the level-mesh merge): the header with its information
// lines and preview, counted sections, and the reporting of broken files.
#pragma once

#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "KVE.h"

struct ModelFileReader {
    FILE* file = nullptr;
    const char* path = "";
    long fileSize = 0;
    bool atEnd = false;
    char line[kRead1LineSize] = {};

    ~ModelFileReader();
    // Opens the file; false when it cannot be opened.
    bool Open(const char* filePath);
    // Reads the next line into `line`; false when the file has no more lines.
    bool Next();
    // Bytes not read yet.
    long Remaining() const;
};

// Reports a broken model file on the console: "//Broken model file "path": why".
void ReportBrokenModel(const char* path, const char* why);

// Reads the magic line, the information lines (shown through the dialog
// channel) and skips the preview. Returns 1 when the body follows, 0 when the
// file is not a model file, -1 when it is broken (reported).
int ReadModelFileHeader(ModelFileReader& r);

// Reads a count line. A record needs at least minBytes bytes of the file, so
// a count is refused (reported, false) when the rest of the file cannot hold
// that many records; this keeps allocations in proportion to the file. A
// line that is not a number leaves *count as it was.
bool ReadCountLine(ModelFileReader& r, unsigned int* count, const char* what, long minBytes);

// Skips one line and reads a count line as ReadCountLine does.
bool ReadSectionCount(ModelFileReader& r, unsigned int* count, const char* section, long minBytes);

// Reads a line that must be there; false (reported as truncated) at the end.
bool ReadRequiredLine(ModelFileReader& r, const char* what);

// Milliseconds of a time in seconds, cut toward zero; negative and
// non-finite times give 0, huge ones the largest representable time.
unsigned long SecondsToMilliseconds(float seconds);

struct kvnmdl;
// Frees everything a (possibly partial) load allocated; the record stays.
void ReleaseModelContents(kvnmdl* mdl);
// Builds the bone order, parent indices and matrix space used for posing.
// Returns the number of bones that do not hang from the root.
unsigned int BuildModelPosingSpace(kvnmdl* mdl);
// The posing matrices of a model of `bones` bones (root included), all zero,
// which posing writes and drawing reads every frame: taken beside those of
// the other models instead of among the model's other arrays, so that a walk
// over many models finds them in few pages. Freed with the same count.
float* NewPosingMatrices(unsigned int bones);
void FreePosingMatrices(float* matrices, unsigned int bones);

// A model's own copy of an array of count elements (room for one when it
// is empty), freed with delete[]; null for null.
template <class T>
T* CopyArray(const T* from, size_t count) {
    if (!from) return nullptr;
    T* to = new T[count ? count : 1]();
    if (count) std::memcpy(static_cast<void*>(to), from, sizeof(T) * count);
    return to;
}

// Mesh records (vertices, edges, triangles) are allocated zeroed with the C
// allocator and freed with std::free, as the level mesh frees them, so that
// records can move between a model and the level.
template <class T>
T* NewMeshRecord() {
    return static_cast<T*>(std::calloc(1, sizeof(T)));
}
