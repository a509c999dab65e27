// Reader of Ridevuda text models: a vertex list and triangles with a material
// number and corner UVs; material n's texture is the model path plus "n.png".
#include <cstdio>
#include <string>

#include "models/KVE_Import.h"
#include "models/import_merge.h"
#include "render/KVE_Textures.h"
#include "script/KVE_Scripts.h"
#include "world/mesh_text.h"

namespace {
constexpr int kRidevudaMaterials = 32;

// "<word>\t<count>": the count, or -1 when the line is not that.
long ReadCountLine(FILE* f, const char* word) {
    char line[kRead1LineSize];
    if (!ReadTextLine(f, line)) return -1;
    std::vector<std::string> fields = SplitFields(line);
    int n = 0;
    if (fields.size() < 2 || fields[0] != word || !ParseIntField(fields[1], &n)) return -1;
    return n < 0 ? 0 : n;
}
}  // namespace

void ImportRidevudaModel(char* fileName, float scaleFactor) {
    FILE* f = OpenModelInGameFolder(fileName);
    if (!f) return;
    char line[kRead1LineSize];
    if (!ReadTextLine(f, line) || !KVE_EqualString(line, "Ridevuda")) {
        std::fclose(f);
        OutputToDialog("This is no valid Ridevuda model.");
        return;
    }
    ImportBatch batch;
    int unreadable = 0;
    bool truncated = false;

    long numVerts = ReadCountLine(f, "VERTICES");
    if (numVerts < 0) {
        std::fclose(f);
        ReportImportProblem(fileName, "no \"VERTICES\" line; nothing was imported.");
        return;
    }
    for (long i = 0; i < numVerts; ++i) {
        if (!ReadTextLine(f, line)) {
            truncated = true;
            break;
        }
        std::vector<std::string> v = SplitFields(line);
        float x, y, z;
        if (v.size() < 3 || !ParseFloatField(v[0], &x) || !ParseFloatField(v[1], &y) ||
            !ParseFloatField(v[2], &z)) {
            ++unreadable;
            batch.AddMissingVertex();
            continue;
        }
        batch.AddVertex(FileUnitsToWorld(x, y, z, scaleFactor));
    }

    bool usedMaterial[kRidevudaMaterials] = {};
    long numTrigs = truncated ? -1 : ReadCountLine(f, "TRIANGLES");
    if (numTrigs < 0 && !truncated) truncated = true;
    for (long i = 0; i < numTrigs; ++i) {
        char uvLine[kRead1LineSize];
        if (!ReadTextLine(f, line) || !ReadTextLine(f, uvLine)) {
            truncated = true;
            break;
        }
        std::vector<std::string> t = SplitFields(line);
        std::vector<std::string> uv = SplitFields(uvLine);
        int idx[3], material = 0;
        float c[6] = {};
        bool ok = t.size() >= 4;
        for (int k = 0; ok && k < 3; ++k) ok = ParseIntField(t[size_t(k)], &idx[k]);
        if (ok) ok = ParseIntField(t[3], &material);
        bool uvOk = uv.size() >= 6;
        for (int k = 0; uvOk && k < 6; ++k) uvOk = ParseFloatField(uv[size_t(k)], &c[k]);
        if (!ok) {
            ++unreadable;
            continue;
        }
        if (!uvOk) ++unreadable;
        level_triangle* tri = batch.AddTriangle(idx[0], idx[1], idx[2]);
        if (!tri) continue;
        tri->roverudeMaterial = material;
        for (int k = 0; k < 3; ++k) {
            tri->u[k] = c[k * 2];
            tri->v[k] = 1.0f - c[k * 2 + 1];
        }
        if (material >= 0 && material < kRidevudaMaterials) usedMaterial[material] = true;
    }
    std::fclose(f);

    for (int m = 0; m < kRidevudaMaterials; ++m) {
        if (!usedMaterial[m]) continue;
        std::string tex = std::string(fileName) + std::to_string(m) + ".png";
        unsigned int texture = LoadTextureByPath(tex.c_str(), 0, fileName);
        for (level_triangle* t : batch.Triangles())
            if (t->roverudeMaterial == m) t->theTexture = texture;
    }
    char msg[160];
    if (truncated) ReportImportProblem(fileName, "the file ends before its counts are reached.");
    if (unreadable) {
        std::snprintf(msg, sizeof(msg), "%d lines could not be read.", unreadable);
        ReportImportProblem(fileName, msg);
    }
    if (batch.Refused()) {
        std::snprintf(msg, sizeof(msg), "%d triangles name vertices that do not exist and were skipped.",
                      batch.Refused());
        ReportImportProblem(fileName, msg);
    }
    batch.MergeIntoLevel(true);
    GenerateLevelFromMesh();
}
