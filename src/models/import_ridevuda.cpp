// Reader of Ridevuda text models: a vertex list and triangles with a material
// number and corner UVs; material n's texture is the model path plus "n.png".
#include <climits>
#include <cstdio>
#include <string>

#include "models/KVE_Import.h"
#include "models/import_merge.h"
#include "models/import_text_reader.h"
#include "render/KVE_Textures.h"
#include "script/KVE_Scripts.h"

namespace {
// Only material numbers 0 to 31 can get a texture. A triangle with any other number keeps that
// number but is given no texture here.
constexpr int kRidevudaMaterials = 32;

// The next field of a line as an int ("%d" as ParseIntField reads it).
bool NextIntField(const char** cursor, int* out) {
    const char *start, *stop;
    if (!NextField(cursor, &start, &stop)) return false;
    const char* end;
    // ParseLongInLine may read up to eight bytes past the field, so the cursor must point into a
    // line handed out by TextLineReader.
    const long v = ParseLongInLine(start, &end);
    // The field must begin with a number. Trailing characters are ignored, so "12abc" gives 12. A
    // value outside int's range fails the field.
    if (end == start || v < INT_MIN || v > INT_MAX) return false;
    *out = int(v);
    return true;
}

// "<word>\t<count>": the count, or -1 when the line is not that.
long ReadCountLine(TextLineReader& lines, const char* word) {
    const char* p = lines.Next();
    if (!p) return -1;
    const char *start, *stop;
    int n = 0;
    // The first field must equal word exactly and the second must be an int; for example,
    // "VERTICES\t3" gives 3.
    if (!NextField(&p, &start, &stop) || std::string(start, size_t(stop - start)) != word || !NextIntField(&p, &n))
        return -1;
    // A negative count reads as 0, which keeps -1 meaning only a missing or malformed line.
    return n < 0 ? 0 : n;
}
}  // namespace

void ImportRidevudaModel(char* fileName, float scaleFactor) {
    FILE* f = OpenModelInGameFolder(fileName);
    if (!f) return;
    TextLineReader lines(f);
    const char* line = lines.Next();
    // Nothing else is read unless the first line matches "Ridevuda" under KVE_EqualString.
    if (!line || !KVE_EqualString(line, "Ridevuda")) {
        std::fclose(f);
        OutputToDialog("This is no valid Ridevuda model.");
        return;
    }
    ImportBatch batch;
    int unreadable = 0;
    bool truncated = false;

    // A missing VERTICES line ends the import before anything reaches the batch.
    long numVerts = ReadCountLine(lines, "VERTICES");
    if (numVerts < 0) {
        std::fclose(f);
        ReportImportProblem(fileName, "no \"VERTICES\" line; nothing was imported.");
        return;
    }
    for (long i = 0; i < numVerts; ++i) {
        const char* p = lines.Next();
        if (!p) {
            truncated = true;
            break;
        }
        float x, y, z;
        if (!NextFloatInLine(&p, &x) || !NextFloatInLine(&p, &y) || !NextFloatInLine(&p, &z)) {
            ++unreadable;
            // A vertex line without three readable numbers still makes one call to the batch and
            // is counted once as unreadable.
            batch.AddMissingVertex();
            continue;
        }
        batch.AddVertex(FileUnitsToWorld(x, y, z, scaleFactor));
    }

    bool usedMaterial[kRidevudaMaterials] = {};
    // A vertex list cut short skips the TRIANGLES line, and a missing TRIANGLES line counts as
    // truncation too.
    long numTrigs = truncated ? -1 : ReadCountLine(lines, "TRIANGLES");
    if (numTrigs < 0 && !truncated) truncated = true;
    // Each triangle takes two lines: three vertex indices and a material number, then six UV
    // numbers.
    for (long i = 0; i < numTrigs; ++i) {
        // The triangle line is read before the next line replaces it.
        const char* p = lines.Next();
        if (!p) {
            truncated = true;
            break;
        }
        int idx[3], material = 0;
        bool ok = true;
        for (int k = 0; ok && k < 3; ++k) ok = NextIntField(&p, &idx[k]);
        if (ok) ok = NextIntField(&p, &material);
        // The UV line is consumed even when the first line failed, so later triangles stay paired
        // with their own UV lines.
        const char* q = lines.Next();
        if (!q) {
            truncated = true;
            break;
        }
        // Six fields, read up to the first that is no number; with fewer
        // fields none is used.
        const char* fs[6];
        const char* fe[6];
        bool uvOk = true;
        for (int k = 0; uvOk && k < 6; ++k) uvOk = NextField(&q, &fs[k], &fe[k]);
        float c[6] = {};
        for (int k = 0; uvOk && k < 6; ++k) uvOk = ParseFloatRangeInLine(fs[k], fe[k], &c[k]);
        // A triangle with an unreadable index or material is dropped and counted once, even if its
        // UV line was also bad.
        if (!ok) {
            ++unreadable;
            continue;
        }
        // Bad UVs still keep the triangle. With fewer than six fields all six stay 0; otherwise
        // the numbers before the first bad field are kept and the rest stay 0.
        if (!uvOk) ++unreadable;
        level_triangle* tri = batch.AddTriangle(idx[0], idx[1], idx[2]);
        // A null triangle from the batch gets no material or UVs.
        if (!tri) continue;
        tri->roverudeMaterial = material;
        for (int k = 0; k < 3; ++k) {
            tri->u[k] = c[k * 2];
            // V is flipped, so a file value of 0.25 is stored as 0.75.
            tri->v[k] = 1.0f - c[k * 2 + 1];
        }
        if (material >= 0 && material < kRidevudaMaterials) usedMaterial[material] = true;
    }
    std::fclose(f);

    // Each used material loads its texture once and then sets it on every triangle of that number.
    // For example, material 3 of "car.rdv" loads "car.rdv3.png".
    for (int m = 0; m < kRidevudaMaterials; ++m) {
        if (!usedMaterial[m]) continue;
        std::string tex = std::string(fileName) + std::to_string(m) + ".png";
        unsigned int texture = LoadTextureByPath(tex.c_str(), 0, fileName);
        for (level_triangle* t = batch.FirstTriangle(); t; t = t->next)
            if (t->roverudeMaterial == m) t->theTexture = texture;
    }
    char msg[160];
    // The problems are reported, but the batch is still merged, so a partly read model enters the
    // level.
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
    RegenerateLevelAfterImport();
}
