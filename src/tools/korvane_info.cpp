// korvane-info FILE...: imports each model or mesh file into an empty level
// as the "mesh" instruction does and prints what it holds, as "key: value"
// lines, followed by the messages the readers gave.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "models/KVE_Import.h"
#include "models/KVE_Models.h"
#include "render/KVE_Textures.h"
#include "script/KVE_Scripts.h"
#include "world/KVE_Mesh.h"

namespace {
std::vector<std::string> gMessages;

void Capture(const char* text) {
    std::string s(text ? text : "");
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    gMessages.push_back(s);
}

unsigned CountTextures() {
    unsigned n = 0;
    for (textureFile* t = baseTexture.next; t; t = t->next) ++n;
    return n;
}

// Returns 1 when the file added anything to the level.
int Describe(const char* path) {
    // No level material table: the regeneration after an import would fold
    // every material number beyond the table into 0, and the count of
    // materials below would no longer be the file's.
    KVE_ResetAllState();
    gMessages.clear();
    toConsole = Capture;
    toDialog = Capture;

    const KVE_ModelFormat format = DetectModelFormat(path);
    std::string fullPath(path);
    ImportModelWithAutoDetect(fullPath.data(), 1.0f);

    std::printf("file: %s\n", path);
    std::printf("format: %s\n", ModelFormatName(format));
    std::printf("vertices: %u\n", CountMeshVerts());
    std::printf("edges: %u\n", CountMeshEdges());
    std::printf("triangles: %u\n", CountLevelTriangles());
    std::set<int> materials;
    for (level_triangle* t = baseLT.next; t; t = t->next) materials.insert(t->roverudeMaterial);
    std::printf("materials: %zu\n", materials.size());
    std::printf("textures: %u\n", CountTextures());
    if (baseMeshVert.next) {
        vector_type lo = baseMeshVert.next->pos, hi = lo;
        for (mesh_vert* v = baseMeshVert.next; v; v = v->next) {
            if (v->pos.x < lo.x) lo.x = v->pos.x;
            if (v->pos.y < lo.y) lo.y = v->pos.y;
            if (v->pos.z < lo.z) lo.z = v->pos.z;
            if (v->pos.x > hi.x) hi.x = v->pos.x;
            if (v->pos.y > hi.y) hi.y = v->pos.y;
            if (v->pos.z > hi.z) hi.z = v->pos.z;
        }
        // Adding 0 turns a negative zero into 0 for printing.
        std::printf("bounds: %g %g %g %g %g %g\n", lo.x + 0.0f, lo.y + 0.0f, lo.z + 0.0f, hi.x + 0.0f,
                    hi.y + 0.0f, hi.z + 0.0f);
    } else {
        std::printf("bounds: none\n");
    }
    const int added = baseMeshVert.next || baseLT.next ? 1 : 0;
    if (format == kFormatNative) {
        // Also loaded as an object's model: bones and animations.
        std::fflush(stdout);
        DescribeNativeModelFile(path, stdout);
    }
    for (const std::string& m : gMessages) std::printf("message: %s\n", m.c_str());
    std::printf("\n");
    return added;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvane-info FILE...\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i)
        if (!Describe(argv[i])) status = 1;
    return status;
}
