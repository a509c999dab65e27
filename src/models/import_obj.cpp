// Reader of Wavefront OBJ models with their MTL material library: vertices,
// texture coordinates, materials with a diffuse texture map, and faces.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "models/KVE_Import.h"
#include "models/import_merge.h"
#include "render/KVE_Textures.h"
#include "shell/KVE_GamePath.h"
#include "script/KVE_Scripts.h"
#include "world/mesh_text.h"

namespace {
struct ObjMaterial {
    std::string name;
    unsigned int texture = 0;
};

// Splits "key rest" at the first blank.
void KeyAndRest(const char* line, std::string* key, std::string* rest) {
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    const char* k = p;
    while (*p && *p != ' ' && *p != '\t') ++p;
    key->assign(k, size_t(p - k));
    while (*p == ' ' || *p == '\t') ++p;
    rest->assign(p);
    while (!rest->empty() && (rest->back() == ' ' || rest->back() == '\t')) rest->pop_back();
}

// One face corner "v", "v/t", "v//n" or "v/t/n": 1-based (negative counts
// back from the last one read); 0 when absent.
bool ParseCorner(const std::string& word, long* v, long* t) {
    *v = *t = 0;
    const char* s = word.c_str();
    char* end;
    *v = std::strtol(s, &end, 10);
    if (end == s) return false;
    if (*end == '/') {
        const char* ts = end + 1;
        long tv = std::strtol(ts, &end, 10);
        if (end != ts) *t = tv;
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
    char line[kRead1LineSize];
    std::string key, rest;
    while (ReadTextLine(f, line)) {
        KeyAndRest(line, &key, &rest);
        if (key == "newmtl") {
            mats->push_back(ObjMaterial{rest, 0});
        } else if (key == "map_Kd" && !mats->empty() && !rest.empty()) {
            std::string name = rest;
            if (name.compare(0, 2, "./") == 0) name.erase(0, 2);
            std::string file = folder + name;
            mats->back().texture = LoadTextureByPath(file.c_str(), 0, path.c_str());
        }
    }
    std::fclose(f);
}
}  // namespace

void ImportWavefrontOBJModel(char* fileName, float scaleFactor) {
    FILE* f = OpenModelInGameFolder(fileName);
    if (!f) return;
    const std::string folder = FolderOfPath(fileName);
    std::string libName = FileNameOfPath(fileName);
    if (libName.size() >= 4) libName.resize(libName.size() - 4);
    libName += ".mtl";

    ImportBatch batch;
    std::vector<float> tu, tv;
    int unreadable = 0;
    char line[kRead1LineSize];
    std::string key, rest;
    // First pass: vertices, texture coordinates, the material library.
    while (ReadTextLine(f, line)) {
        KeyAndRest(line, &key, &rest);
        if (key == "v") {
            std::vector<std::string> v = SplitFields(rest.c_str());
            float x, y, z;
            if (v.size() >= 3 && ParseFloatField(v[0], &x) && ParseFloatField(v[1], &y) && ParseFloatField(v[2], &z)) {
                batch.AddVertex(FileUnitsToWorld(x, y, z, scaleFactor));
            } else {
                ++unreadable;
                batch.AddMissingVertex();
            }
        } else if (key == "vt") {
            std::vector<std::string> v = SplitFields(rest.c_str());
            float u = 0, w = 0;
            if (v.size() < 2 || !ParseFloatField(v[0], &u) || !ParseFloatField(v[1], &w)) ++unreadable;
            tu.push_back(u);
            tv.push_back(w);
        } else if (key == "mtllib" && !rest.empty()) {
            std::vector<std::string> v = SplitFields(rest.c_str());
            if (!v.empty()) libName = v[0];
        }
    }
    std::vector<ObjMaterial> mats;
    bool libraryRead = false;
    ReadLibrary(folder, folder + libName, fileName, &mats, &libraryRead);

    // Second pass: faces with the current material's texture.
    std::rewind(f);
    unsigned int texture = 0;
    int badCorners = 0;
    while (ReadTextLine(f, line)) {
        KeyAndRest(line, &key, &rest);
        if (key.empty() || key[0] == '#') continue;
        if (key == "usemtl") {
            texture = 0;
            if (libraryRead)
                for (const ObjMaterial& m : mats)
                    if (m.name == rest) texture = m.texture;
        } else if (key == "f") {
            std::vector<std::string> words = SplitFields(rest.c_str());
            std::vector<long> vi, ti;
            bool ok = words.size() >= 3;
            for (const std::string& w : words) {
                long v, t;
                if (!ParseCorner(w, &v, &t)) {
                    ok = false;
                    break;
                }
                vi.push_back(ToIndex(v, batch.VertexCount()));
                ti.push_back(t == 0 ? -1 : ToIndex(t, tu.size()));
            }
            if (!ok) {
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
                    if (t >= 0 && size_t(t) < tu.size()) {
                        tri->u[j] = tu[size_t(t)];
                        tri->v[j] = 1.0f - tv[size_t(t)];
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
    if (any) GenerateLevelFromMesh();
}
