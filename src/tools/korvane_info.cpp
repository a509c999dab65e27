// korvane-info FILE...: imports each model or mesh file into an empty level
// as the "mesh" instruction does and prints what it holds, as "key: value"
// lines, followed by the messages the readers gave. The exit status is 2
// when a file cannot be opened (or for a bad option), else 1 when a file
// added nothing to the level, else 0.
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "models/KVE_Import.h"
#include "models/KVE_Models.h"
#include "render/KVE_Textures.h"
#include "script/KVE_Scripts.h"
#include "tools/tool_options.h"
#include "world/KVE_Mesh.h"

namespace {
const char kTool[] = "korvane-info";

const char kUsage[] =
    "Usage: korvane-info [options] FILE...\n"
    "Reads each model or mesh file (native models, Roverude and Ridevuda\n"
    "meshes, 3DS, LightWave, OBJ) as the \"mesh\" instruction does and prints\n"
    "what it holds as \"key: value\" lines: format, vertices, edges,\n"
    "triangles, materials, textures, bounds, for native models their bones and\n"
    "animations, and the messages the readers gave.\n"
    "\n"
    "Options:\n"
    "  --help        show this text\n"
    "  --version     show the version\n"
    "\n"
    "Exit status: 0 when every file was read as a model, 1 when a file opens\n"
    "but holds no model, 2 when a file cannot be opened or for a bad option.\n";

// Whether a file can be opened for reading; says why on standard error
// when not. A folder opens on some systems but is never a model file.
bool CanOpen(const char* path) {
    struct stat info;
    int why = 0;
    if (stat(path, &info) != 0) {
        why = errno;
    } else if (S_ISDIR(info.st_mode)) {
        why = EISDIR;
    } else if (std::FILE* f = std::fopen(path, "rb")) {
        std::fclose(f);
    } else {
        why = errno;
    }
    if (why == 0) return true;
    std::fprintf(stderr, "%s: cannot open \"%s\": %s\n", kTool, path, std::strerror(why));
    return false;
}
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
    {
        // Only the lists are looked at, and the level is emptied before the
        // next file: the readers that may leave out the level's regeneration
        // (normals, draw arrays, box tree) do.
        ImportListsOnly listsOnly;
        ImportModelWithAutoDetect(fullPath.data(), 1.0f);
    }

    // One walk of each list: counts, the set of material numbers, bounds.
    // The three walks go side by side (for a mesh of triangles, about six
    // edges and two triangles per vertex): a large level's records fill
    // hundreds of megabytes, and the reads of one walk then overlap those of
    // the others instead of waiting each in turn.
    unsigned vertices = 0, edges = 0, triangles = 0;
    vector_type lo{0, 0, 0}, hi{0, 0, 0};
    std::set<int> materials;
    int materialOfPrevious = 0;
    mesh_vert* v = baseMeshVert.next;
    mesh_edge* e = baseEdge.next;
    level_triangle* t = baseLT.next;
    while (v || e || t) {
        // An importer makes its records side by side, in list order: the
        // memory a few records on is asked for before the walk gets there
        // (a guess, and only a prefetch: a record that lies elsewhere is
        // read as it comes).
        if (v) __builtin_prefetch(reinterpret_cast<const char*>(v) + 8 * sizeof(mesh_vert));
        if (t) {
            const char* ahead = reinterpret_cast<const char*>(t) + 16 * sizeof(level_triangle);
            __builtin_prefetch(ahead + offsetof(level_triangle, roverudeMaterial));
            __builtin_prefetch(ahead + offsetof(level_triangle, next));
        }
        if (v) {
            if (vertices == 0) {
                lo = hi = v->pos;
            } else {
                if (v->pos.x < lo.x) lo.x = v->pos.x;
                if (v->pos.y < lo.y) lo.y = v->pos.y;
                if (v->pos.z < lo.z) lo.z = v->pos.z;
                if (v->pos.x > hi.x) hi.x = v->pos.x;
                if (v->pos.y > hi.y) hi.y = v->pos.y;
                if (v->pos.z > hi.z) hi.z = v->pos.z;
            }
            ++vertices;
            v = v->next;
        }
        for (int k = 0; k < 6 && e; ++k, e = e->next) ++edges;
        for (int k = 0; k < 2 && t; ++k, t = t->next, ++triangles) {
            // Neighbouring triangles mostly share their material.
            if (triangles == 0 || t->roverudeMaterial != materialOfPrevious) materials.insert(t->roverudeMaterial);
            materialOfPrevious = t->roverudeMaterial;
        }
    }
    std::printf("file: %s\n", path);
    std::printf("format: %s\n", ModelFormatName(format));
    std::printf("vertices: %u\n", vertices);
    std::printf("edges: %u\n", edges);
    std::printf("triangles: %u\n", triangles);
    std::printf("materials: %zu\n", materials.size());
    std::printf("textures: %u\n", CountTextures());
    if (vertices > 0) {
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
    std::vector<const char*> files;
    const int ended = kve_tool::ReadCommandLine(argc, argv, kTool, kUsage, &files,
                                                [](int, char**, int*) { return kve_tool::kNotOwnOption; });
    if (ended != kve_tool::kOptionTaken) return ended;
    if (files.empty()) {
        std::fprintf(stderr, "usage: korvane-info FILE... (try --help)\n");
        return kve_tool::kExitBadUse;
    }
    bool unopened = false, notModel = false;
    for (const char* file : files) {
        if (!CanOpen(file)) {
            unopened = true;
        } else if (!Describe(file)) {
            notModel = true;
        }
    }
    if (unopened) return kve_tool::kExitBadUse;
    return notModel ? 1 : 0;
}
