// Reader of Roverude mesh files ("Mesh\t1\t1"): vertices with bone codes,
// edges, up to eight material sections with planar mapping or UVs, the
// per-triangle flags of "KVE_TEXTURES" and the texture files of "FILES".
// The new records are put in front of the level's existing ones.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "models/KVE_Import.h"
#include "render/KVE_Textures.h"
#include "script/KVE_Scripts.h"
#include "world/KVE_Mesh.h"
#include "world/mesh_text.h"

namespace {
constexpr int kMaxRoverudeMaterials = 8;
// Eight characters long. ConfirmRoverudeFileWithHeader compares only the file's first eight bytes
// with it, never the terminating null.
constexpr char kRoverudeHeader[] = "Mesh\t1\t1";

// Filled from a MATERIAL line. For mapping 1, ReadMaterialSection rewrites pos and size into the
// box corner and the reciprocal sizes that PlanarUV expects.
struct Material {
    int smooth = 0;
    int mapping = 0;
    int axis = 0;
    vector_type pos{0, 0, 0};
    vector_type size{0, 0, 0};
    int transparency = 0;
    unsigned int texture = 0;
};

// Fresh lists built behind local heads, in file order.
struct NewRecords {
    // Local heads keep the new records apart from the level until the whole file is read, and the
    // tails make each append constant time.
    mesh_vert vHead{};
    mesh_edge eHead{};
    level_triangle tHead{};
    mesh_vert* vTail = &vHead;
    mesh_edge* eTail = &eHead;
    level_triangle* tTail = &tHead;
    // Triangles reach KVE_TEXTURES lines (by position) and FILES lines (by material) through this
    // vector, without walking the list.
    std::vector<level_triangle*> trigs;  // load order
};

struct Problems {
    int unreadable = 0;   // lines whose numbers could not be read
    int badVertices = 0;  // vertex numbers outside 0..count-1 or repeated
    int badRefs = 0;      // edges, triangles, UVs naming unknown vertices
    int extraMaterials = 0;
};

// A vertex as read, before its number is checked.
struct RawVertex {
    int number;
    mesh_vert* v;
};

// Zero gives zero rather than infinity, so a flat box axis makes that coordinate 0; Recip(4) is
// 0.25.
float Recip(float f) { return f != 0.0f ? 1.0f / f : 0.0f; }

// line[8] is the character after the eight letters of "MATERIAL": a space means the named form, so
// the numbers start one field later. Fourteen numbers follow: seven integers (of which 3, 4 and 6
// are kept), six box floats, then transparency. mat is written only after all of them parse, so a
// bad line leaves the defaults, mapping 0 included.
bool ParseMaterial(const char* line, Material* mat) {
    // "MATERIAL name ..." carries a name before the seven integers; the
    // tab form has none.
    std::vector<std::string> f = SplitFields(line);
    size_t first = 1;
    if (line[8] == ' ') first = 2;
    if (f.size() < first + 14) return false;
    int ints[7];
    float floats[6];
    int transparency;
    for (int k = 0; k < 7; ++k)
        if (!ParseIntField(f[first + k], &ints[k])) return false;
    for (int k = 0; k < 6; ++k)
        if (!ParseFloatField(f[first + 7 + k], &floats[k])) return false;
    if (!ParseIntField(f[first + 13], &transparency)) return false;
    mat->smooth = ints[3];
    mat->mapping = ints[4];
    mat->axis = ints[6];
    mat->pos = vector_type{floats[0], floats[1], floats[2]};
    mat->size = vector_type{floats[3], floats[4], floats[5]};
    mat->transparency = transparency;
    return true;
}

// The position is scaled, then its offset from the box corner is multiplied by the reciprocal
// size. Axis 0 maps z and y, axis 1 maps x and z, and any other axis maps x and y. E.g. axis 2
// with corner x 8, factor 0.25 and scaled x 10 gives u 0.5.
void PlanarUV(const Material& mat, const vector_type& p, float* u, float* v) {
    const float x = p.x * roverude_modelScaleFactor, y = p.y * roverude_modelScaleFactor,
                z = p.z * roverude_modelScaleFactor;
    float a, b;
    if (mat.axis == 0) {
        a = (z - mat.pos.z) * mat.size.z;
        b = (y - mat.pos.y) * mat.size.y;
    } else if (mat.axis == 1) {
        a = (x - mat.pos.x) * mat.size.x;
        b = (z - mat.pos.z) * mat.size.z;
    } else {
        a = (x - mat.pos.x) * mat.size.x;
        b = (y - mat.pos.y) * mat.size.y;
    }
    *u = a;
    *v = gSwapTextureV ? 1.0f - b : b;
}

bool IsEndLine(const char* line) { return IsTag(line, "END"); }

class RoverudeReader {
public:
    RoverudeReader(FILE* f, const char* fileName, float factor)
        : f_(f), fileName_(fileName), factor_(factor) {}

    // Sections come in a fixed order: vertices, edges, materials, optional flags, then files. An
    // early end of file returns with whatever is already in out.
    void Read(NewRecords* out) {
        out_ = out;
        char* line = line_;
        // Header line and the line after it.
        if (!Next() || !Next()) return;
        // Vertices, up to the first line that begins with 'E'.
        std::vector<RawVertex> raw;
        // The loop stops on the first line beginning with 'E'; that line stays in line_ and is
        // never read as an edge.
        bool more = Next();
        while (more && line[0] != 'E') {
            ReadVertexLine(&raw);
            more = Next();
        }
        // Without vertices nothing can be referenced, so the rest of the file is ignored.
        if (raw.empty()) return;
        // Numbers are checked only once the count is known, as table_ has one slot per vertex
        // read: three vertices numbered 0, 2, 2 keep the first two and drop the repeated 2. A
        // dropped vertex was never linked, so it is freed here.
        table_.assign(raw.size(), nullptr);
        for (RawVertex& r : raw) {
            if (r.number < 0 || size_t(r.number) >= raw.size() || table_[size_t(r.number)]) {
                ++problems_.badVertices;
                std::free(r.v);
                continue;
            }
            table_[size_t(r.number)] = r.v;
            out_->vTail->next = r.v;
            out_->vTail = r.v;
        }
        // Edges, up to the first line that begins with 'M'.
        more = Next();
        while (more && line[0] != 'M') {
            ReadEdgeLine();
            more = Next();
        }
        // No material line was reached, so the file has no triangles.
        if (!more) return;
        // Material sections, ended by "END".
        int i = 0;
        while (more && !IsEndLine(line)) {
            if (i >= kMaxRoverudeMaterials || !IsTag(line, "MATERIAL")) {
                // Past the eighth section (or not a section at all): skip to
                // the next section line.
                ++problems_.extraMaterials;
                do more = Next();
                while (more && !IsTag(line, "MATERIAL") && !IsEndLine(line));
                continue;
            }
            // Returns with the next MATERIAL or END line already in line_, so the loop tests it
            // without reading again.
            more = ReadMaterialSection(i);
            ++i;
        }
        if (!more) return;
        // Optional per-triangle flags, then texture files.
        more = Next();
        if (more && IsTag(line, "KVE_TEXTURES")) {
            size_t t = 0;
            more = Next();
            while (more && !IsTag(line, "FILES")) {
                if (line[0] == '\0') return;  // an empty line ends the file
                // Flag lines match triangles by position across all sections; extra lines are read
                // and ignored.
                if (t < out_->trigs.size()) ApplyFlags(out_->trigs[t]);
                ++t;
                more = Next();
            }
        }
        if (more && IsTag(line, "FILES")) {
            more = Next();
            while (more && !IsEndLine(line) && !IsTag(line, "UV_FIX")) {
                ReadFileLine();
                more = Next();
            }
        }
    }

    const Problems& problems() const { return problems_; }

private:
    bool Next() { return ReadTextLine(f_, line_); }

    // Null for a number outside the table or one whose vertex was dropped; callers count this in
    // badRefs.
    mesh_vert* Vertex(int number) {
        if (number < 0 || size_t(number) >= table_.size()) return nullptr;
        return table_[size_t(number)];
    }

    // Fields are number, x, y and z, then optional bone1, bone2, weight and signature. A blank
    // line is skipped without being counted.
    void ReadVertexLine(std::vector<RawVertex>* raw) {
        std::vector<std::string> f = SplitFields(line_);
        int number;
        float x, y, z;
        if (f.size() < 4 || !ParseIntField(f[0], &number) || !ParseFloatField(f[1], &x) ||
            !ParseFloatField(f[2], &y) || !ParseFloatField(f[3], &z)) {
            if (line_[0] != '\0') ++problems_.unreadable;
            return;
        }
        mesh_vert* v = NewMeshVertWithIndex(FileUnitsToWorld(x, y, z, factor_), unsigned(number));
        if (!v) return;
        v->index = unsigned(number);
        // New vertices start selected and the loader unselected the old ones, so after an import
        // the selection is what was read.
        v->selected = 1;
        v->oldSelected = 0;
        if (f.size() > 4) KVE_CopyString(v->bone1, f[4].c_str());
        else v->bone1[0] = '\0';
        if (f.size() > 5) KVE_CopyString(v->bone2, f[5].c_str());
        int weight = 100;
        // A weight that will not parse stays 100; one outside the short range is clamped, so 40000
        // becomes 32767.
        if (f.size() > 6 && ParseIntField(f[6], &weight)) {
            if (weight < -32768) weight = -32768;
            if (weight > 32767) weight = 32767;
        }
        v->weight = short(weight);
        if (f.size() > 7) {
            KVE_CopyString(v->signature, f[7].c_str());
            // A signature field marks the vertex as a bone, whose bone DeleteVertices also
            // removes.
            v->isBone = 1;
        }
        raw->push_back({number, v});
    }

    void ReadEdgeLine() {
        std::vector<std::string> f = SplitFields(line_);
        int a, b;
        if (f.size() < 2 || !ParseIntField(f[0], &a) || !ParseIntField(f[1], &b)) {
            if (line_[0] != '\0') ++problems_.unreadable;
            return;
        }
        mesh_vert* va = Vertex(a);
        mesh_vert* vb = Vertex(b);
        if (!va || !vb) {
            ++problems_.badRefs;
            return;
        }
        mesh_edge* e = NewMeshEdge(va, vb);
        if (!e) return;
        out_->eTail->next = e;
        out_->eTail = e;
    }

    // Reads one section starting at its material line; returns false at the
    // end of the file, else leaves the next section line (or "END") in line_.
    bool ReadMaterialSection(int i) {
        Material mat;
        if (!ParseMaterial(line_, &mat)) ++problems_.unreadable;
        // Mapping 1 gives the box by centre and size, and it becomes mapping 4 with a corner and
        // reciprocals: pos.x 10 and size.x 4 give corner 8 and factor 0.25. Any nonzero mapping
        // loads the texture named by the file name, the section number and ".png".
        if (mat.mapping != 0) {
            if (mat.mapping == 1) {
                mat.mapping = 4;
                mat.pos = vector_type{mat.pos.x - mat.size.x / 2, mat.pos.y - mat.size.y / 2,
                                      mat.pos.z - mat.size.z / 2};
                mat.size = vector_type{Recip(mat.size.x), Recip(mat.size.y), Recip(mat.size.z)};
            }
            std::string tex = std::string(fileName_) + std::to_string(i) + ".png";
            mat.texture = LoadTextureByPath(tex.c_str(), 1, fileName_);
        }
        // This section's triangles are the entries of trigs from here to the end.
        const size_t firstTrig = out_->trigs.size();
        bool uvs = false;
        bool more = Next();
        while (more && !IsTag(line_, "MATERIAL") && !IsEndLine(line_)) {
            // After a UVS line, every further line of the section is read as a UV line.
            if (IsTag(line_, "UVS")) uvs = true;
            else if (uvs) ReadUVLine();
            else ReadTriangleLine(mat, i);
            more = Next();
        }
        // UV lines come after the triangles, so their values are copied in only now, replacing
        // what ReadTriangleLine set.
        if (uvs) {
            for (size_t k = firstTrig; k < out_->trigs.size(); ++k) {
                level_triangle* t = out_->trigs[k];
                for (int c = 0; c < 3; ++c) {
                    t->u[c] = t->vertexPtrs[c]->u;
                    t->v[c] = t->vertexPtrs[c]->v;
                }
                t->theTexture = mat.texture;
            }
        }
        return more;
    }

    // All three corners must be known vertices. UVs come from the planar box for mapping 4, and
    // otherwise from the corners' current u and v.
    void ReadTriangleLine(const Material& mat, int i) {
        int n[3];
        if (!ParseTriangleLine(line_, n)) {
            if (line_[0] != '\0') ++problems_.unreadable;
            return;
        }
        mesh_vert* c[3] = {Vertex(n[0]), Vertex(n[1]), Vertex(n[2])};
        if (!c[0] || !c[1] || !c[2]) {
            ++problems_.badRefs;
            return;
        }
        level_triangle* t = NewLevelTriangle(c[0], c[1], c[2]);
        if (!t) return;
        t->theTexture = mat.texture;
        t->roverudeMaterial = i;
        t->transparent = mat.transparency != 0;
        t->smooth = mat.smooth != 0;
        for (int k = 0; k < 3; ++k) {
            if (mat.mapping == 4) {
                PlanarUV(mat, c[k]->pos, &t->u[k], &t->v[k]);
            } else {
                t->u[k] = c[k]->u;
                t->v[k] = c[k]->v;
            }
        }
        out_->tTail->next = t;
        out_->tTail = t;
        out_->trigs.push_back(t);
    }

    void ReadUVLine() {
        int n;
        float u, v;
        if (!ParseUVLine(line_, &n, &u, &v)) {
            if (line_[0] != '\0') ++problems_.unreadable;
            return;
        }
        mesh_vert* vert = Vertex(n);
        if (!vert) {
            ++problems_.badRefs;
            return;
        }
        vert->u = u;
        vert->v = gSwapTextureV ? 1.0f - v : v;
    }

    // The texture is cleared even on a short line. From five fields on, the first three characters
    // of the last field set the flags; e.g. "ts" makes the triangle transparent and smooth and
    // clears invisible.
    void ApplyFlags(level_triangle* t) {
        std::vector<std::string> f = SplitFields(line_);
        t->theTexture = 0;
        if (f.size() < 5) return;
        const std::string& flags = f.back();
        t->transparent = t->smooth = t->invisible = 0;
        for (size_t k = 0; k < 3 && k < flags.size(); ++k) {
            if (flags[k] == 't') t->transparent = 1;
            if (flags[k] == 's') t->smooth = 1;
            if (flags[k] == 'i') t->invisible = 1;
        }
    }

    // The texture goes to every triangle read with that material number, replacing any set
    // earlier, including one cleared by ApplyFlags.
    void ReadFileLine() {
        // "<material>\t<texture file name>"
        const char* tab = std::strchr(line_, '\t');
        int material;
        if (!tab || !ParseIntField(std::string(line_, size_t(tab - line_)), &material)) {
            if (line_[0] != '\0') ++problems_.unreadable;
            return;
        }
        unsigned int tex = LoadTextureNamedInFile(tab + 1, fileName_);
        for (level_triangle* t : out_->trigs)
            if (t->roverudeMaterial == material) t->theTexture = tex;
    }

    FILE* f_;
    const char* fileName_;
    float factor_;
    char line_[kRead1LineSize] = {};
    NewRecords* out_ = nullptr;
    std::vector<mesh_vert*> table_;
    Problems problems_;
};

void Report(const char* fileName, const Problems& p) {
    char msg[1400];
    auto say = [&](int count, const char* what) {
        if (count == 0) return;
        std::snprintf(msg, sizeof(msg), "// \"%.1024s\": %d %s\n", fileName, count, what);
        OutputToConsole(msg);
    };
    say(p.unreadable, "lines could not be read and were skipped.");
    say(p.badVertices, "vertices with numbers outside 0 to count - 1 or repeated were skipped.");
    say(p.badRefs, "edges, triangles or UVs naming unknown vertices were skipped.");
    if (p.extraMaterials) {
        std::snprintf(msg, sizeof(msg), "// \"%.1024s\": only 8 material sections are read; the rest was skipped.\n",
                      fileName);
        OutputToConsole(msg);
    }
}
}  // namespace

// Opens the file only to compare its first eight bytes. Returns 1 on a match, and 0 otherwise or
// when the file cannot be read.
int ConfirmRoverudeFileWithHeader(char* fileName) {
    if (!fileName) return 0;
    FILE* f = std::fopen(fileName, "rb");
    if (!f) return 0;
    char head[8];
    size_t n = std::fread(head, 1, sizeof(head), f);
    std::fclose(f);
    return n == sizeof(head) && std::memcmp(head, kRoverudeHeader, sizeof(head)) == 0 ? 1 : 0;
}

// The header is confirmed first, then the file is opened again and read from the start. Without
// clearAll, the old vertices are unselected but kept.
void LoadTrianglesFromRoverudeModel(char* fileName, float modelImportFactor, int clearAll) {
    if (!ConfirmRoverudeFileWithHeader(fileName)) {
        char msg[1100];
        std::snprintf(msg, sizeof(msg), "Not a valid roverude file: \"%.1024s\"\n", fileName ? fileName : "");
        OutputToConsole(msg);
        return;
    }
    FILE* f = std::fopen(fileName, "rb");
    if (f) {
        if (clearAll) DeleteVertices(1);
        UnselectAllMeshVerts();
        NewRecords fresh;
        RoverudeReader reader(f, fileName, modelImportFactor);
        reader.Read(&fresh);
        std::fclose(f);
        Report(fileName, reader.problems());
        // New records first, the level's old ones behind them.
        if (fresh.vHead.next) {
            // Each splice hooks the fresh tail onto the old first record. An empty fresh list is
            // skipped, since its tail is the local head, which goes out of scope.
            fresh.vTail->next = baseMeshVert.next;
            baseMeshVert.next = fresh.vHead.next;
        }
        if (fresh.eHead.next) {
            fresh.eTail->next = baseEdge.next;
            baseEdge.next = fresh.eHead.next;
        }
        if (fresh.tHead.next) {
            fresh.tTail->next = baseLT.next;
            baseLT.next = fresh.tHead.next;
        }
    }
    GenerateLevelFromMesh();
}
