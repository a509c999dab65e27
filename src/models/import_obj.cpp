// Reader of Wavefront OBJ models with their MTL material library: vertices,
// texture coordinates, materials with a diffuse texture map, and faces.
// Lines are read in large blocks and parsed where they lie: a model of a
// million faces makes no string per line or per field.
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "models/KVE_Import.h"
#include "models/import_merge.h"
#include "models/import_text_reader.h"
#include "render/KVE_Textures.h"
#include "script/KVE_Scripts.h"
#include "shell/KVE_GamePath.h"
#include "world/growing_array.h"

namespace {
struct ObjMaterial {
    std::string name;
    unsigned int texture = 0;
};

// A line split in place into its key (the first field) and the rest, whose
// blanks at both ends are dropped. The line is changed: the key and the rest
// are each terminated.
struct KeyAndRest {
    const char* key;
    size_t keyLength;
    const char* rest;
    size_t restLength;

    explicit KeyAndRest(char* line) {
        char* p = line;
        while (*p == ' ' || *p == '\t') ++p;
        char* k = p;
        while (*p && *p != ' ' && *p != '\t') ++p;
        key = k;
        keyLength = size_t(p - k);
        char* keyEnd = p;
        while (*p == ' ' || *p == '\t') ++p;
        char* r = p;
        char* e = r + std::strlen(r);
        while (e > r && (e[-1] == ' ' || e[-1] == '\t')) --e;
        *e = '\0';
        *keyEnd = '\0';  // after the rest was found: the key may end the line
        rest = r;
        restLength = size_t(e - r);
    }
    template <size_t N>
    bool Is(const char (&word)[N]) const {
        return keyLength == N - 1 && std::memcmp(key, word, N - 1) == 0;
    }
};

// The rest of a line whose key is `word`, blanks before and after the key
// skipped; null when the line's key is another. The line is not changed, and
// its end is found by the field readers, not measured here: the lines that
// make up nearly all of a large model (vertices, texture coordinates, faces)
// are read once, from left to right.
template <size_t N>
const char* RestIfKey(const char* line, const char (&word)[N]) {
    while (*line == ' ' || *line == '\t') ++line;
    for (size_t k = 0; k + 1 < N; ++k)
        if (line[k] != word[k]) return nullptr;  // a line's end differs from every letter
    const char* p = line + (N - 1);
    if (*p != '\0' && *p != ' ' && *p != '\t') return nullptr;
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

// The first character of a line's key ('\0' for a blank line): each pass
// splits only the lines whose key can matter to it.
char KeyStart(const char* line) {
    while (*line == ' ' || *line == '\t') ++line;
    return *line;
}

// One face corner "v", "v/t", "v//n" or "v/t/n" at the start of a field:
// 1-based (negative counts back from the last one read); 0 when absent.
// `*after` is where reading stopped, inside the field.
bool ParseCorner(const char* s, long* v, long* t, const char** after) {
    *v = *t = 0;
    const char* end;
    *v = ParseLongAt(s, &end);
    *after = end;
    if (end == s) return false;
    if (*end == '/' && !IsFieldBlank(end[1])) {
        const char* ts = end + 1;
        long tv = ParseLongAt(ts, &end);
        if (end != ts) *t = tv;
        *after = end;
    }
    return true;
}

// A 1-based or negative (relative) OBJ number to a 0-based one, -1 if none.
long ToIndex(long n, size_t count) {
    if (n > 0) return n - 1;
    if (n < 0 && size_t(-n) <= count) return long(count) + n;
    return -1;
}

// The library and its textures must lie in the game folder; the OBJ file
// names the library, the library names the textures.
void ReadLibrary(const std::string& folder, const std::string& path, const char* objFile,
                 std::vector<ObjMaterial>* mats, bool* read) {
    if (!KVE_PathInGameFolder(path.c_str(), objFile)) return;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return;
    *read = true;
    TextLineReader lines(f);
    while (char* line = lines.Next()) {
        KeyAndRest kr(line);
        if (kr.Is("newmtl")) {
            mats->push_back(ObjMaterial{std::string(kr.rest, kr.restLength), 0});
        } else if (kr.Is("map_Kd") && !mats->empty() && kr.restLength > 0) {
            const char* name = kr.rest;
            if (std::strncmp(name, "./", 2) == 0) name += 2;
            std::string file = folder + name;
            mats->back().texture = LoadTextureByPath(file.c_str(), 0, path.c_str());
        }
    }
    std::fclose(f);
}

// Reads the file and merges its records into the level; true when it added
// any. Its tables and read buffer are gone when it returns, before the
// level is regenerated.
bool MergeObjFile(char* fileName, float scaleFactor) {
    FILE* f = OpenModelInGameFolder(fileName);
    if (!f) return false;
    const std::string folder = FolderOfPath(fileName);
    std::string libName = FileNameOfPath(fileName);
    if (libName.size() >= 4) libName.resize(libName.size() - 4);
    libName += ".mtl";

    ImportBatch batch;
    // Texture coordinates by number, grown without copies.
    struct TexCoord {
        float u, v;
    };
    GrowingArray<TexCoord> coords;
    bool coordsFull = false;
    int unreadable = 0;
    TextLineReader lines(f);
    // First pass: vertices, texture coordinates, the material library. The
    // second pass starts at the first line it can use.
    long secondPassFrom = -1;
    while (char* line = lines.Next()) {
        const char first = KeyStart(line);
        if (secondPassFrom < 0 && (first == 'u' || first == 'f')) secondPassFrom = lines.LineOffset();
        if (first != 'v' && first != 'm') continue;
        if (const char* rest = RestIfKey(line, "v")) {
            const char* p = rest;
            float x, y, z;
            if (NextFloatField(&p, &x) && NextFloatField(&p, &y) && NextFloatField(&p, &z)) {
                batch.AddVertex(FileUnitsToWorld(x, y, z, scaleFactor));
            } else {
                ++unreadable;
                batch.AddMissingVertex();
            }
        } else if (const char* vtRest = RestIfKey(line, "vt")) {
            const char* p = vtRest;
            const char *s1, *e1, *s2, *e2;
            float u = 0, w = 0;
            // With two fields each coordinate is kept as far as it was read.
            if (!NextField(&p, &s1, &e1) || !NextField(&p, &s2, &e2) || !ParseFloatRange(s1, e1, &u) ||
                !ParseFloatRange(s2, e2, &w))
                ++unreadable;
            // Once memory runs out no later coordinate is kept either, so
            // that none takes the number of a lost one: corners naming them
            // count as bad.
            coordsFull = coordsFull || !coords.Push(TexCoord{u, w});
        } else if (first == 'm') {
            KeyAndRest kr(line);
            if (!kr.Is("mtllib") || kr.restLength == 0) continue;
            const char* p = kr.rest;
            const char *start, *end;
            if (NextField(&p, &start, &end)) libName.assign(start, size_t(end - start));
        }
    }
    std::vector<ObjMaterial> mats;
    bool libraryRead = false;
    ReadLibrary(folder, folder + libName, fileName, &mats, &libraryRead);
    // usemtl looks its material up by name; a name defined twice means its
    // last definition.
    std::unordered_map<std::string, unsigned int> textureOf;
    textureOf.reserve(mats.size());
    for (const ObjMaterial& m : mats) textureOf[m.name] = m.texture;

    // Second pass: faces with the current material's texture.
    if (secondPassFrom >= 0) lines.SeekToLine(secondPassFrom);
    unsigned int texture = 0;
    int badCorners = 0;
    std::vector<long> vi, ti;
    std::string name;
    while (secondPassFrom >= 0) {
        char* line = lines.Next();
        if (!line) break;
        const char first = KeyStart(line);
        if (first != 'u' && first != 'f') continue;
        if (first == 'u') {
            KeyAndRest kr(line);
            if (!kr.Is("usemtl")) continue;
            texture = 0;
            if (libraryRead) {
                name.assign(kr.rest, kr.restLength);
                auto found = textureOf.find(name);
                if (found != textureOf.end()) texture = found->second;
            }
        } else if (const char* rest = RestIfKey(line, "f")) {
            vi.clear();
            ti.clear();
            const char* p = rest;
            bool ok = true;
            for (;;) {
                p = SkipBlanks(p);
                if (!*p) break;
                long v, t;
                if (!ParseCorner(p, &v, &t, &p)) {
                    ok = false;
                    break;
                }
                // The rest of the field (a normal's number) is not used.
                while (*p && !IsFieldBlank(*p)) ++p;
                vi.push_back(ToIndex(v, batch.VertexCount()));
                ti.push_back(t == 0 ? -1 : ToIndex(t, coords.Size()));
            }
            if (!ok || vi.size() < 3) {
                ++unreadable;
                continue;
            }
            // Polygons with more corners are split into a fan of triangles.
            for (size_t k = 1; k + 1 < vi.size(); ++k) {
                const size_t c[3] = {0, k, k + 1};
                level_triangle* tri = batch.AddTriangle(vi[c[0]], vi[c[1]], vi[c[2]]);
                if (!tri) continue;
                tri->theTexture = texture;
                for (int j = 0; j < 3; ++j) {
                    long t = ti[c[j]];
                    if (t >= 0 && size_t(t) < coords.Size()) {
                        tri->u[j] = coords[size_t(t)].u;
                        tri->v[j] = 1.0f - coords[size_t(t)].v;
                    } else if (t != -1) {
                        ++badCorners;
                    }
                }
            }
        }
    }
    std::fclose(f);
    char msg[160];
    if (unreadable) {
        std::snprintf(msg, sizeof(msg), "%d lines could not be read.", unreadable);
        ReportImportProblem(fileName, msg);
    }
    if (batch.Refused()) {
        std::snprintf(msg, sizeof(msg), "%d triangles name vertices that do not exist and were skipped.",
                      batch.Refused());
        ReportImportProblem(fileName, msg);
    }
    if (badCorners) {
        std::snprintf(msg, sizeof(msg), "%d corners name texture coordinates that do not exist.", badCorners);
        ReportImportProblem(fileName, msg);
    }
    const bool any = !batch.Empty();
    batch.MergeIntoLevel(true);
    return any;
}
}  // namespace

void ImportWavefrontOBJModel(char* fileName, float scaleFactor) {
    if (MergeObjFile(fileName, scaleFactor)) RegenerateLevelAfterImport();
}
