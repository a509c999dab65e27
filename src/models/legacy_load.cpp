// The legacy loader: a Roverude mesh file read as a cached model. Vertices
// name their bone and its parent bone, triangles fall into up to eight
// materials whose textures sit next to the file ("<file><n>.png", else
// ".bmp"), an optional texture part names further texture files.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "models/KVE_Import.h"
#include "models/KVE_Legacy.h"
#include "models/KVE_Models.h"
#include "render/KVE_Textures.h"
#include "script/KVE_Scripts.h"
#include "shell/KVE_GamePath.h"
#include "world/KVE_Mesh.h"
#include "world/mesh_text.h"

// Holds the transparency mode of the material whose texture is being loaded. LoadMaterialTexture
// sets it just before each attempt, so after a model is read it keeps the mode of the last
// material that asked for a texture, until the registered reset puts it back to 0.
int kTextureStandardAlpha = 0;

namespace {
void ResetLegacyLoader() { kTextureStandardAlpha = 0; }
// Handed to KVE_ResetRegistration, the same way the model cache and the level tables register
// their own reset functions.
KVE_ResetRegistration gResetLegacyLoader(ResetLegacyLoader);

// Counts of skipped input. The reader drops a bad line or element, counts it here and goes on, and
// ReportProblems prints one summary per file.
struct LoadProblems {
    int unreadable = 0;   // lines whose numbers could not be read
    int badVertices = 0;  // vertex numbers outside 0..count-1 or repeated
    int badRefs = 0;      // triangles and UVs naming unknown vertices
    int overflow = 0;     // indices or UVs beyond a material's room
    // Counts skipped runs. A section past the kLegacyMaterials limit, or a run of lines in the
    // material part that IsTag does not take as MATERIAL, counts once however many lines it spans.
    int extraMaterials = 0;
};

// Reads one model file in a single pass, one line at a time into line_. Vertices are collected
// first and only linked (LinkVertices) once the edge part begins, because triangle and UV lines
// look their vertices up in table_. Construct it, call Read once, then take problems().
class LegacyReader {
public:
    // Starts boneTail_ at the last bone already on the model, so bones the file names are appended
    // after it in the order they first appear.
    LegacyReader(FILE* f, roverude_model* model, const char* path) : f_(f), model_(model), path_(path) {
        // The bones made so far ("None"): names are looked up in a table, so
        // that a file naming many bones does not search the list each time.
        for (bonus* b = model_->baseBone.next; b; b = b->next) {
            // emplace keeps the first bone when two share a signature.
            bones_.emplace(b->signature, b);
            boneTail_ = b;
        }
    }

    void Read() {
        if (!Next() || !Next()) return;  // header line and the line after it
        bool more = Next();
        std::vector<vtx_typ*> raw;
        // Vertex lines run up to the first line starting with 'E'; a file that ends before that
        // still gets its vertices linked below.
        while (more && line_[0] != 'E') {
            ReadVertexLine(&raw);
            more = Next();
        }
        LinkVertices(raw);
        // Edges are not kept by cached models: skip to the materials.
        while (more && line_[0] != 'M') more = Next();
        int i = 0;
        while (more && !IsTag(line_, "END")) {
            // Only the first kLegacyMaterials sections are read. With the limit of eight, a ninth
            // MATERIAL section is skipped whole, up to the next MATERIAL or END, and counted once.
            if (i >= kLegacyMaterials || !IsTag(line_, "MATERIAL")) {
                ++problems_.extraMaterials;
                do more = Next();
                while (more && !IsTag(line_, "MATERIAL") && !IsTag(line_, "END"));
                continue;
            }
            more = ReadMaterialSection(i);
            ++i;
        }
        // With more still true, line_ is the END line that closed the material part, and the line
        // after it decides whether a texture part follows.
        if (!more) return;
        more = Next();
        // KVE_TEXTURES only sets the flag. Its flag lines run to an empty line or to FILES, and
        // only a FILES line leads into the file list.
        if (more && IsTag(line_, "KVE_TEXTURES")) {
            model_->usesKVETextureMapping = 1;
            // Per-triangle flags: cached models keep no triangle flags.
            do more = Next();
            while (more && line_[0] != '\0' && !IsTag(line_, "FILES"));
        }
        if (more && IsTag(line_, "FILES")) {
            more = Next();
            while (more && !IsTag(line_, "END") && !IsTag(line_, "UV_FIX")) {
                ReadFileLine();
                more = Next();
            }
        }
        // UV_FIX lines adjust draw slots the cached model does not have.
    }

    const LoadProblems& problems() const { return problems_; }

private:
    // False once Read1Line gives a negative result; every loop in Read ends on that.
    bool Next() { return Read1Line(f_, line_) >= 0; }

    // Maps a vertex number from the file to its linked vertex. With 10 vertex lines, 10 or -1
    // gives nullptr, and so does a number whose vertex LinkVertices dropped.
    vtx_typ* Vertex(int number) {
        if (number < 0 || size_t(number) >= table_.size()) return nullptr;
        return table_[size_t(number)];
    }

    // Finds or makes the bone for a vertex. The parent name is stored only when the bone is made,
    // so later vertices giving another parent for the same bone change nothing. It returns nullptr
    // when NewBone fails, and the vertex is then left without a bone.
    bonus* BoneNamed(const std::string& name, const std::string& parentName) {
        // Looked up as stored: a name longer than a signature is cut.
        char signature[kLegacyBoneNameSize];
        KVE_CopyString(signature, name.c_str());
        const auto found = bones_.find(signature);
        if (found != bones_.end()) return found->second;
        bonus* b = NewBone();
        if (!b) return nullptr;
        KVE_CopyString(b->signature, signature);
        KVE_CopyString(b->parentSignature, parentName.c_str());
        boneTail_->next = b;
        boneTail_ = b;
        bones_.emplace(b->signature, b);
        return b;
    }

    // A vertex line is "number x y z [bone [parent [weight]]]". For example, "5 10 0 -4 Arm Torso
    // 50" gives vertex 5 at (10,0,-4) divided by roverude_modelScaleFactor, on bone Arm with
    // parent Torso and weight 50.
    void ReadVertexLine(std::vector<vtx_typ*>* raw) {
        std::vector<std::string> f = SplitFields(line_);
        int number;
        float x, y, z;
        if (f.size() < 4 || !ParseIntField(f[0], &number) || !ParseFloatField(f[1], &x) ||
            !ParseFloatField(f[2], &y) || !ParseFloatField(f[3], &z)) {
            // Empty lines are skipped without being counted, here and in the other line readers.
            if (line_[0] != '\0') ++problems_.unreadable;
            return;
        }
        auto* v = new (std::nothrow) vtx_typ{};
        if (!v) return;
        // A negative number becomes ~0u, which is never below the table size in LinkVertices, so
        // that vertex is dropped and counted there.
        v->index = number < 0 ? ~0u : unsigned(number);
        v->pos = {x / roverude_modelScaleFactor, y / roverude_modelScaleFactor, z / roverude_modelScaleFactor};
        v->weight = 100;
        if (f.size() > 6) {
            int w;
            // The weight is clamped to the range of a short, so 40000 is stored as 32767; without
            // a readable seventh field the weight stays 100.
            if (ParseIntField(f[6], &w)) v->weight = short(w < -32768 ? -32768 : (w > 32767 ? 32767 : w));
        }
        // The vertex's bone and that bone's parent; unnamed vertices hang on "None".
        const std::string bone = f.size() > 4 ? f[4] : std::string("None");
        const std::string parent = f.size() > 5 ? f[5] : std::string("None");
        // "None" never takes a parent name; other bones take the sixth field, or "None" when there
        // is none.
        v->bone = BoneNamed(bone, bone == "None" ? std::string() : parent);
        raw->push_back(v);
    }

    // Puts each vertex at its number in table_, which is sized to the count of vertex lines read,
    // and links the vertices in file order. For lines numbered 0, 2, 2, the table has 3 slots, the
    // second 2 is deleted and counted, and slot 1 stays empty, so triangles naming 1 count as
    // unknown.
    void LinkVertices(std::vector<vtx_typ*>& raw) {
        table_.assign(raw.size(), nullptr);
        vtx_typ* tail = &model_->baseVertex;
        for (vtx_typ* v : raw) {
            if (v->index >= raw.size() || table_[v->index]) {
                ++problems_.badVertices;
                delete v;
                continue;
            }
            table_[v->index] = v;
            tail->next = v;
            tail = v;
            model_->numVertices++;
        }
    }

    // Parses a MATERIAL line, where a space right after the eight-letter tag means a name comes
    // first. Fourteen numbers must follow: seven ints, six floats, then the transparency mode. For
    // example, "MATERIAL Skin 0 0 0 1 2 0 1 0 0 0 1 1 1 0" gives smooth 1, mapType 2 and mapAxis
    // 1.
    bool ParseMaterialLine(material_type* mat) {
        std::vector<std::string> f = SplitFields(line_);
        size_t first = 1;
        if (line_[8] == ' ' && f.size() > 1) {
            KVE_CopyString(mat->name, f[1].c_str());
            first = 2;
        }
        if (f.size() < first + 14) return false;
        int ints[7];
        float floats[6];
        for (int k = 0; k < 7; ++k)
            if (!ParseIntField(f[first + k], &ints[k])) return false;
        for (int k = 0; k < 6; ++k)
            if (!ParseFloatField(f[first + 7 + k], &floats[k])) return false;
        if (!ParseIntField(f[first + 13], &mat->transparencyMode)) return false;
        // These are written only once all fourteen fields have parsed; an earlier failure leaves
        // them as they were.
        mat->smooth = ints[3];
        mat->mapType = ints[4];
        mat->mapAxis = ints[6];
        mat->mapPos = {floats[0], floats[1], floats[2]};
        mat->mapSize = {floats[3], floats[4], floats[5]};
        return true;
    }

    // The texture of material i sits beside the model file. For "game/Models/ship" and material 0
    // it is "game/Models/ship0.png", or "ship0.bmp" when no plain .png file is there. It must lie
    // in the game folder and load; otherwise the material is made plain and materialTexture is not
    // set.
    void LoadMaterialTexture(material_type* mat, int i) {
        std::string file = path_ + std::to_string(i) + ".png";
        if (!IsLegacyFile(file.c_str())) file = path_ + std::to_string(i) + ".bmp";
        // Set before any check, so it follows every material that asks for a texture, whether or
        // not the texture loads.
        kTextureStandardAlpha = mat->transparencyMode;
        unsigned int tex = 0;
        if (!KVE_PathInGameFolder(file.c_str(), path_.c_str()) || !IsLegacyFile(file.c_str()) || !LoadTextureWithLibPNG(file.c_str(), &tex)) {
            mat->mapType = 0;  // a texture that does not load leaves the material plain
            return;
        }
        mat->materialTexture = tex;
    }

    // Reads one material: its MATERIAL line, then triangle lines until a UVS line, then UV lines
    // up to the next MATERIAL or END. The material is marked used even when its first line is
    // unreadable. Returns false at the end of the file; otherwise line_ holds the MATERIAL or END
    // line for Read's loop.
    bool ReadMaterialSection(int i) {
        material_type* mat = &model_->materials[i];
        if (!ParseMaterialLine(mat)) ++problems_.unreadable;
        mat->used = 1;
        if (mat->mapType != 0) LoadMaterialTexture(mat, i);
        bool uvs = false;
        bool more = Next();
        while (more && !IsTag(line_, "MATERIAL") && !IsTag(line_, "END")) {
            if (IsTag(line_, "UVS")) uvs = true;
            else if (uvs) ReadUVLine();
            else ReadTriangleLine(i);
            more = Next();
        }
        return more;
    }

    // A triangle is kept only when all three corners resolve through Vertex. It keeps the file's
    // vertex numbers, its material number and a face normal from the corner positions, and is
    // linked after all earlier triangles of every material.
    void ReadTriangleLine(int i) {
        int n[3];
        if (!ParseTriangleLine(line_, n)) {
            if (line_[0] != '\0') ++problems_.unreadable;
            return;
        }
        vtx_typ* c[3] = {Vertex(n[0]), Vertex(n[1]), Vertex(n[2])};
        if (!c[0] || !c[1] || !c[2]) {
            ++problems_.badRefs;
            return;
        }
        auto* t = new (std::nothrow) trio{};
        if (!t) return;
        for (int k = 0; k < 3; ++k) t->indices[k] = unsigned(n[k]);
        t->material = i;
        t->normal = GetNormalOfTrig(c[0]->pos, c[1]->pos, c[2]->pos);
        triTail_->next = t;
        triTail_ = t;
        model_->numTriangles++;
    }

    // UVs are stored on the vertex, not on a triangle corner, so a vertex listed again, even in a
    // later material, keeps the last UV read. With gSwapTextureV set, a v of 0.25 is stored as
    // 0.75.
    void ReadUVLine() {
        int n;
        float u, v;
        if (!ParseUVLine(line_, &n, &u, &v)) {
            if (line_[0] != '\0') ++problems_.unreadable;
            return;
        }
        vtx_typ* vert = Vertex(n);
        if (!vert) {
            ++problems_.badRefs;
            return;
        }
        vert->u = u;
        vert->v = gSwapTextureV ? 1.0f - v : v;
    }

    // A line that fails to parse is counted. A line with a material number outside
    // 0..kLegacyMaterials-1, or whose texture gives 0, is dropped without a count.
    void ReadFileLine() {
        // "<material number>\t<texture file>", the file relative to the game folder.
        int number = -1;
        char name[kRead1LineSize] = "";
        if (std::sscanf(line_, "%d\t%513[^\r]", &number, name) != 2) {
            if (line_[0] != '\0') ++problems_.unreadable;
            return;
        }
        const unsigned int tex = LoadTextureNamedInFile(name, path_.c_str());
        if (number >= 0 && number < kLegacyMaterials && tex) model_->materials[number].materialTexture2 = tex;
    }

    FILE* f_;
    roverude_model* model_;
    std::string path_;
    // The current line; every parse and IsTag call reads it, and each Next overwrites it.
    char line_[kRead1LineSize] = "";
    // Maps vertex numbers to vertices and is filled once by LinkVertices; until then it is empty,
    // and Vertex returns nullptr for every number.
    std::vector<vtx_typ*> table_;
    // Initialized from model_, which works only because model_ is declared above it; the same
    // holds for boneTail_.
    trio* triTail_ = &model_->baseTriangle;
    // Maps bone signatures to the bones in the model's list; the model's list holds the bones and
    // the map only points at them.
    std::unordered_map<std::string, bonus*> bones_;
    bonus* boneTail_ = &model_->baseBone;
    LoadProblems problems_;
};

// Prints one console line per file, and only when some counter is set; snprintf cuts the line to
// fit the buffer.
void ReportProblems(const LoadProblems& p, const char* path) {
    if (!p.unreadable && !p.badVertices && !p.badRefs && !p.overflow && !p.extraMaterials) return;
    char msg[kPathSize + 256];
    std::snprintf(msg, sizeof msg,
                  "//Model \"%s\": %d unreadable lines, %d bad vertex numbers, %d unknown vertices, "
                  "%d extra materials skipped\n",
                  path, p.unreadable, p.badVertices, p.badRefs, p.extraMaterials);
    OutputToConsole(msg);
}

vtx_typ* VertexByIndex(std::vector<vtx_typ*>& table, unsigned int index) {
    return index < table.size() ? table[index] : nullptr;
}

// Rebuilds the number-to-vertex table from the linked list, sized by numVertices, for the steps
// that run after the reader and its table are gone. A vertex whose number is not below that size
// is left out.
std::vector<vtx_typ*> VertexTable(roverude_model* model) {
    std::vector<vtx_typ*> table(size_t(model->numVertices), nullptr);
    for (vtx_typ* v = model->baseVertex.next; v; v = v->next)
        if (v->index < table.size()) table[v->index] = v;
    return table;
}
}  // namespace

// Returns 1 once the file has been read, even if lines were skipped and reported. Returns 0 when
// the path is not a plain file, fails the header check or does not open, and
// LoadCachedRoverudeModel then disposes the model.
int LoadRoverudeModel(roverude_model* model, const char* path) {
    char pathCopy[kPathSize];
    // ConfirmRoverudeFileWithHeader gets this local copy rather than the caller's string.
    KVE_CopyString(pathCopy, path);
    // Only a plain file is opened: a pipe would stall the header check.
    if (!IsLegacyFile(path) || !ConfirmRoverudeFileWithHeader(pathCopy)) {
        char msg[kPathSize + 64];
        std::snprintf(msg, sizeof msg, "Not a valid roverude file: \"%s\"\n", path);
        OutputToConsole(msg);
        return 0;
    }
    FILE* f = OpenLegacyFile(path);
    if (!f) return 0;

    // The directory up to and including the last divider; the file name.
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    KVE_CopyString(model->signature, name);
    const size_t dirLen = static_cast<size_t>(name - path);
    std::memcpy(model->directory, path, dirLen < sizeof model->directory ? dirLen : sizeof model->directory - 1);
    model->directory[dirLen < sizeof model->directory ? dirLen : sizeof model->directory - 1] = '\0';

    // Bone "None" first: unnamed vertices hang on it.
    if (bonus* none = NewBone()) {
        KVE_CopyString(none->signature, "None");
        model->baseBone.next = none;
    }
    model->scal = 1.0f;

    LegacyReader reader(f, model, path);
    reader.Read();
    // The file is closed before the derived data is built, since those steps use only the model's
    // lists.
    std::fclose(f);
    ReportProblems(reader.problems(), path);

    // The order matters. Normals come from the triangles' face normals, LinkBones runs on the
    // finished bone list before the bone boxes are measured, and the element lists are built last
    // from the final triangles and UVs.
    BuildRoverudeModelVertexNormals(model);
    LinkBones(model->baseBone.next);
    GetRoverudeModelHighs(model, model->baseBone.next);
    PrepareModelElementLists(model);
    return 1;
}

// Each vertex normal is the average of the face normals of the triangles that use it, then
// normalized. A vertex in two triangles with normals (0,0,1) and (1,0,0) gets about
// (0.707,0,0.707). A vertex in no triangle gets (0,0,1) and is flagged isBoneOrStray.
void BuildRoverudeModelVertexNormals(roverude_model* model) {
    std::vector<vtx_typ*> table = VertexTable(model);
    std::vector<vector_type> sum(table.size(), vector_type{0.0f, 0.0f, 0.0f});
    std::vector<int> uses(table.size(), 0);
    for (trio* t = model->baseTriangle.next; t; t = t->next) {
        for (unsigned int idx : t->indices) {
            if (idx >= table.size()) continue;
            sum[idx].x += t->normal.x;
            sum[idx].y += t->normal.y;
            sum[idx].z += t->normal.z;
            uses[idx]++;
        }
    }
    for (size_t k = 0; k < table.size(); ++k) {
        vtx_typ* v = table[k];
        if (!v) continue;
        if (uses[k] == 0) {
            v->normal = {0.0f, 0.0f, 1.0f};
            v->isBoneOrStray = 1;
            continue;
        }
        vector_type n = {sum[k].x / uses[k], sum[k].y / uses[k], sum[k].z / uses[k]};
        Normalize(&n);
        v->normal = n;
        v->isBoneOrStray = 0;
    }
}

void GetRoverudeModelHighs(roverude_model* model, bonus* bones) {
    for (bonus* b = bones; b; b = b->next) {
        b->leftest = b->lowest = b->nearest = FLT_MAX;
        b->rightest = b->highest = b->farest = -FLT_MAX;
    }
    vector_type lo = {FLT_MAX, FLT_MAX, FLT_MAX}, hi = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (vtx_typ* v = model->baseVertex.next; v; v = v->next) {
        lo = {std::fmin(lo.x, v->pos.x), std::fmin(lo.y, v->pos.y), std::fmin(lo.z, v->pos.z)};
        hi = {std::fmax(hi.x, v->pos.x), std::fmax(hi.y, v->pos.y), std::fmax(hi.z, v->pos.z)};
        bonus* b = v->bone;
        if (!b) continue;
        b->leftest = std::fmin(b->leftest, v->pos.x);
        b->rightest = std::fmax(b->rightest, v->pos.x);
        b->lowest = std::fmin(b->lowest, v->pos.y);
        b->highest = std::fmax(b->highest, v->pos.y);
        b->nearest = std::fmin(b->nearest, v->pos.z);
        b->farest = std::fmax(b->farest, v->pos.z);
    }
    // Boxes have their corners in the order of the native models' boxes.
    for (bonus* b = bones; b; b = b->next) {
        // leftest is still above rightest only when no vertex used this bone.
        if (b->leftest > b->rightest) {
            // A bone without vertices has an empty box at its pivot.
            b->leftest = b->rightest = b->pos.x;
            b->lowest = b->highest = b->pos.y;
            b->nearest = b->farest = b->pos.z;
        }
        const vector_type a = {b->leftest, b->lowest, b->nearest};
        const vector_type c = {b->rightest, b->highest, b->farest};
        FillBoxCorners(b->box, a, c);
        b->boxCenter = {(a.x + c.x) / 2, (a.y + c.y) / 2, (a.z + c.z) / 2};
    }
    // With no vertices, lo and hi still hold the FLT_MAX starts, so the model box collapses to the
    // origin instead.
    if (!model->baseVertex.next) lo = hi = {0.0f, 0.0f, 0.0f};
    FillBoxCorners(model->baseBox, lo, hi);
    FillBoxCorners(model->bigBox, lo, hi);
    model->newBoxMin = model->oldBoxMin = lo;
    model->newBoxMax = model->oldBoxMax = hi;
    model->height = hi.y - lo.y;
    model->eRadius = {(hi.x - lo.x) / 2, (hi.y - lo.y) / 2, (hi.z - lo.z) / 2};
    model->sphereCenter = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    model->translatedSphereCenter = model->sphereCenter;
    model->boundingSphereRadius = vectorDistance(model->sphereCenter, hi);
    model->cradius = std::fmax(model->eRadius.x, model->eRadius.z);
}

// Fills each material's flat index and UV arrays from the triangle list, in list order. Triangle
// (4,7,9) of material 2 appends 4, 7 and 9 and the u,v of those vertices, and a vertex number with
// no vertex gives UV (0,0). The counts are reset first, so a second call rebuilds the arrays
// rather than appending to them.
void PrepareModelElementLists(roverude_model* model) {
    std::vector<vtx_typ*> table = VertexTable(model);
    int overflow = 0;
    for (int m = 0; m < kLegacyMaterials; ++m) {
        model->materials[m].numIndices = 0;
        model->materials[m].numUVs = 0;
    }
    for (trio* t = model->baseTriangle.next; t; t = t->next) {
        if (t->material < 0 || t->material >= kLegacyMaterials) continue;
        material_type& mat = model->materials[t->material];
        // A triangle is taken whole or not at all: one whose three indices would pass
        // kLegacyMaterialIndices is left out and counted.
        if (mat.numIndices + 3 > kLegacyMaterialIndices) {
            ++overflow;
            continue;
        }
        for (unsigned int idx : t->indices) {
            mat.indices[mat.numIndices++] = idx;
            if (mat.numUVs < kLegacyMaterialUVs) {
                const vtx_typ* v = VertexByIndex(table, idx);
                mat.uvs[mat.numUVs * 2] = v ? v->u : 0.0f;
                mat.uvs[mat.numUVs * 2 + 1] = v ? v->v : 0.0f;
                mat.numUVs++;
            }
        }
    }
    if (overflow) {
        char msg[kPathSize + 128];
        std::snprintf(msg, sizeof msg, "//Model \"%s\": %d triangles beyond a material's %d indices left out\n",
                      model->signature, overflow, kLegacyMaterialIndices);
        OutputToConsole(msg);
    }
}
