// Reader of Wavefront OBJ models with their MTL material library: vertices,
// texture coordinates, materials with a diffuse texture map, and faces.
// Lines are read in large blocks and parsed where they lie: a model of a
// million faces makes no string per line or per field.
#include <climits>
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
    *v = ParseLongInLine(s, &end);
    *after = end;
    if (end == s) return false;
    if (*end == '/' && !IsFieldBlank(end[1])) {
        const char* ts = end + 1;
        long tv = ParseLongInLine(ts, &end);
        if (end != ts) *t = tv;
        *after = end;
    }
    return true;
}

// A 1-based or negative (relative) OBJ number to a 0-based one, -1 if none.
long ToIndex(long n, size_t count) {
    if (n > 0) return n - 1;
    // -n in unsigned arithmetic: also right for the most negative long.
    if (n < 0 && size_t(0) - size_t(n) <= count) return long(count) + n;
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

// Texture coordinates of the file by number.
struct TexCoord {
    float u, v;
};

// The faces of a file: each face line becomes a fan of triangles in the
// batch, with the corners' texture coordinates.
class FaceMaker {
public:
    FaceMaker(ImportBatch* batch, const GrowingArray<TexCoord>* coords) : batch_(batch), coords_(coords) {}

    // One "f" line's rest (a line of the reader); the triangles made get
    // `texture`. Null when none was made, else the first.
    level_triangle* Add(const char* rest, unsigned int texture) {
        vi_.clear();
        ti_.clear();
        const char* p = rest;
        for (;;) {
            p = SkipBlanks(p);
            if (!*p) break;
            long v, t;
            if (!ParseCorner(p, &v, &t, &p)) {
                ++unreadable_;
                return nullptr;
            }
            // The rest of the field (a normal's number) is not used.
            while (*p && !IsFieldBlank(*p)) ++p;
            // A negative number, or one beyond those read so far, would
            // name another vertex or coordinate once more are read.
            if (v < 0 || size_t(v) > batch_->VertexCount() || t < 0 || size_t(t) > coords_->Size())
                countDependent_ = true;
            vi_.push_back(ToIndex(v, batch_->VertexCount()));
            ti_.push_back(t == 0 ? -1 : ToIndex(t, coords_->Size()));
        }
        if (vi_.size() < 3) {
            ++unreadable_;
            return nullptr;
        }
        // A file's faces mostly go on along the vertices they name: the
        // records a few numbers on, which later faces will read, are asked
        // for now (only a prefetch: a guess that misses costs little).
        for (long i : vi_)
            if (i >= 0 && i <= LONG_MAX - kVertexLookahead)
                if (const mesh_vert* ahead = batch_->Vertex(i + kVertexLookahead)) __builtin_prefetch(&ahead->pos);
        level_triangle* first = nullptr;
        // Polygons with more corners are split into a fan of triangles.
        for (size_t k = 1; k + 1 < vi_.size(); ++k) {
            const size_t c[3] = {0, k, k + 1};
            level_triangle* tri = batch_->AddTriangle(vi_[c[0]], vi_[c[1]], vi_[c[2]]);
            if (!tri) continue;
            if (!first) first = tri;
            tri->theTexture = texture;
            for (int j = 0; j < 3; ++j) {
                long t = ti_[c[j]];
                if (t >= 0 && size_t(t) < coords_->Size()) {
                    tri->u[j] = (*coords_)[size_t(t)].u;
                    tri->v[j] = 1.0f - (*coords_)[size_t(t)].v;
                } else if (t != -1) {
                    ++badCorners_;
                }
            }
        }
        return first;
    }
    int Unreadable() const { return unreadable_; }
    int BadCorners() const { return badCorners_; }
    // Whether a face made so far would name other vertices or texture
    // coordinates if more were read after it.
    bool CountDependent() const { return countDependent_; }
    // Forgets the lines counted so far (their triangles were dropped).
    void ForgetCounts() {
        unreadable_ = badCorners_ = 0;
        countDependent_ = false;
    }

private:
    static constexpr long kVertexLookahead = 8;
    ImportBatch* batch_;
    const GrowingArray<TexCoord>* coords_;
    std::vector<long> vi_, ti_;
    int unreadable_ = 0;
    int badCorners_ = 0;
    bool countDependent_ = false;
};

// A "usemtl" line met while faces are made in the first pass: its material
// name and the first triangle made after it (null while none). Its texture
// is known only once the library is read.
struct MaterialRun {
    std::string name;
    level_triangle* first;
};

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
    GrowingArray<TexCoord> coords;
    bool coordsFull = false;
    int unreadable = 0;
    FaceMaker faces(&batch, &coords);
    TextLineReader lines(f);
    // First pass: vertices, texture coordinates, the material library. A
    // face's numbers count among all the file's vertices and texture
    // coordinates, and it takes the texture its material has in the library
    // the file names last. The faces are made in this pass too, as they
    // come, and get their textures after it; but when a vertex or texture
    // coordinate follows a face that named one by a negative number or by
    // one not yet read, the triangles made so far are dropped and a second
    // pass makes all faces, starting at the first line it can use. Files
    // mostly name what precedes a face: one pass reads them.
    long secondPassFrom = -1;
    bool facesInFirstPass = true;
    std::vector<MaterialRun> runs;
    auto dropFirstPassFaces = [&]() {
        if (!facesInFirstPass) return;
        facesInFirstPass = false;
        batch.DropTriangles();
        faces.ForgetCounts();
        runs.clear();
    };
    while (char* line = lines.Next()) {
        const char first = KeyStart(line);
        if (first == 'f' || first == 'u') {
            if (secondPassFrom < 0) secondPassFrom = lines.LineOffset();
            if (!facesInFirstPass) continue;
            if (first == 'u') {
                KeyAndRest kr(line);
                if (kr.Is("usemtl")) runs.push_back(MaterialRun{std::string(kr.rest, kr.restLength), nullptr});
            } else if (const char* rest = RestIfKey(line, "f")) {
                level_triangle* made = faces.Add(rest, 0);
                if (made && !runs.empty() && !runs.back().first) runs.back().first = made;
            }
            continue;
        }
        if (first != 'v' && first != 'm') continue;
        if (const char* rest = RestIfKey(line, "v")) {
            if (faces.CountDependent()) dropFirstPassFaces();
            const char* p = rest;
            float x, y, z;
            if (NextFloatInLine(&p, &x) && NextFloatInLine(&p, &y) && NextFloatInLine(&p, &z)) {
                batch.AddVertex(FileUnitsToWorld(x, y, z, scaleFactor));
            } else {
                ++unreadable;
                batch.AddMissingVertex();
            }
        } else if (const char* vtRest = RestIfKey(line, "vt")) {
            if (faces.CountDependent()) dropFirstPassFaces();
            const char* p = vtRest;
            const char *s1, *e1, *s2, *e2;
            float u = 0, w = 0;
            // With two fields each coordinate is kept as far as it was read.
            if (!NextField(&p, &s1, &e1) || !NextField(&p, &s2, &e2) || !ParseFloatRangeInLine(s1, e1, &u) ||
                !ParseFloatRangeInLine(s2, e2, &w))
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
    auto textureNamed = [&](const std::string& name) -> unsigned int {
        if (!libraryRead) return 0;
        auto found = textureOf.find(name);
        return found == textureOf.end() ? 0 : found->second;
    };

    if (facesInFirstPass) {
        // Each run's triangles (up to the first triangle of the next run
        // that has any) take its material's texture; they were made with
        // none. Walked from the last run, which carries that stop along.
        level_triangle* stop = nullptr;
        for (size_t r = runs.size(); r-- > 0;) {
            if (!runs[r].first) continue;
            if (const unsigned int texture = textureNamed(runs[r].name))
                for (level_triangle* t = runs[r].first; t != stop; t = t->next) t->theTexture = texture;
            stop = runs[r].first;
        }
    } else if (secondPassFrom >= 0) {
        // Second pass: faces with the current material's texture.
        lines.SeekToLine(secondPassFrom);
        unsigned int texture = 0;
        std::string name;
        while (char* line = lines.Next()) {
            const char first = KeyStart(line);
            if (first == 'u') {
                KeyAndRest kr(line);
                if (!kr.Is("usemtl")) continue;
                name.assign(kr.rest, kr.restLength);
                texture = textureNamed(name);
            } else if (first == 'f') {
                if (const char* rest = RestIfKey(line, "f")) faces.Add(rest, texture);
            }
        }
    }
    std::fclose(f);
    unreadable += faces.Unreadable();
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
    if (faces.BadCorners()) {
        std::snprintf(msg, sizeof(msg), "%d corners name texture coordinates that do not exist.",
                      faces.BadCorners());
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
