// Merging a native model file into the level mesh: its bones join the level's
// bone table under four-character codes, its vertices, edges and triangles
// join the level lists, and each of its materials becomes a level material.
// The whole file is read first, so a broken file merges nothing.
#include <cstring>
#include <string>
#include <vector>

#include "models/KVE_Models.h"
#include "models/native_reader.h"
#include "script/KVE_Scripts.h"

namespace {

// One bone of the file as read, before it joins the level table.
struct ImportBone {
    char name[kModelNameSize];
    // Index into the file's vertex list; ReadImport rejects the file when it lies outside that
    // list.
    long long pivot;
    long long parent;  // p of the file: 1 the entry before the new bones, k + 1 the k-th new bone
};

struct ImportTriangle {
    unsigned int idx[3];
    // Three u, v pairs, one per corner in idx order.
    float uv[6];
};

struct ImportMaterial {
    kvnmtrl mat;  // defaults and shader lines applied; no arrays
    std::vector<ImportTriangle> triangles;
};

// Everything a file holds, read completely before the level is touched. The destructor frees the
// vertices and edges still listed here, so a read that fails halfway leaks none of them, and
// Import_Korvane_Mdl empties both lists once the level owns their records.
struct ImportedFile {
    std::vector<ImportBone> bones;
    std::vector<mesh_vert*> vertices;  // owned until handed to the level
    // The raw bone number of each vertex, kept as read and resolved against the level table only
    // after the merge.
    std::vector<long long> vertexBones;
    mesh_edge* edges = nullptr;  // chain, owned until handed to the level
    mesh_edge* edgeTail = nullptr;
    std::vector<ImportMaterial> materials;

    ~ImportedFile() {
        for (mesh_vert* v : vertices) std::free(v);
        for (mesh_edge* e = edges; e;) {
            mesh_edge* next = e->next;
            std::free(e);
            e = next;
        }
    }
};

// Bones and materials are large records; more of them than this is no model.
constexpr unsigned int kMaxImportRecords = 100000;

// Reports at most the first 40 characters of the offending line and returns false, so a caller can
// end with return Unreadable(...).
bool Unreadable(ModelFileReader& r, const char* what) {
    char why[160];
    std::snprintf(why, sizeof why, "unreadable %s line \"%.40s\"", what, r.line);
    ReportBrokenModel(r.path, why);
    return false;
}

// Sections come in fixed order: bone names, bone links, vertices, edges, then for each material
// its name, shader line count, shader lines, triangle count and triangles. A missing or malformed
// line ends the read with false; an out-of-range edge or triangle index only drops that edge or
// triangle.
bool ReadImport(ModelFileReader& r, float scale, ImportedFile& f) {
    unsigned int numBones = 0, numVertices = 0, numEdges = 0, numMaterials = 0;
    if (!ReadSectionCount(r, &numBones, "bone", 5)) return false;
    // The count comes from the file and sizes the vector at once, so it is capped before the
    // resize.
    if (numBones > kMaxImportRecords) {
        ReportBrokenModel(r.path, "more bones than a model can have");
        return false;
    }
    f.bones.resize(numBones);
    for (ImportBone& b : f.bones) {
        if (!ReadRequiredLine(r, "the bone names")) return false;
        // Keeps only the first word of the line; a blank line leaves an empty name.
        if (std::sscanf(r.line, "%255s", b.name) != 1) b.name[0] = '\0';
    }
    for (ImportBone& b : f.bones) {
        if (!ReadRequiredLine(r, "the bone links")) return false;
        if (std::sscanf(r.line, "%lld,%lld", &b.pivot, &b.parent) != 2) return Unreadable(r, "bone link");
    }
    if (!ReadSectionCount(r, &numVertices, "vertex", 8)) return false;
    f.vertices.reserve(numVertices);
    for (unsigned int k = 0; k < numVertices; ++k) {
        if (!ReadRequiredLine(r, "the vertices")) return false;
        float x = 0, y = 0, z = 0;
        long long bone = 0;
        if (std::sscanf(r.line, "%f,%f,%f,%lld", &x, &y, &z, &bone) != 4) return Unreadable(r, "vertex");
        mesh_vert* v = NewMeshRecord<mesh_vert>();
        f.vertices.push_back(v);
        v->index = k;
        v->pos = FileUnitsToWorld(x, y, z, scale);
        v->collPos = v->pos;
        v->selected = 1;
        v->visible = 1;
        v->weight = 100;
        // A negative number or one above the int range becomes -1; the full value stays in
        // vertexBones.
        v->boneIndex = static_cast<int>(bone < 0 || bone > 0x7fffffff ? -1 : bone);
        KVE_CopyString(v->bone1, "None");
        f.vertexBones.push_back(bone);
    }
    for (const ImportBone& b : f.bones) {
        // Checked only now, because the vertex count is known only after its section.
        if (b.pivot < 0 || b.pivot >= numVertices) {
            ReportBrokenModel(r.path, "a bone has its pivot outside the vertex list");
            return false;
        }
    }
    if (!ReadSectionCount(r, &numEdges, "edge", 4)) return false;
    for (unsigned int k = 0; k < numEdges; ++k) {
        if (!ReadRequiredLine(r, "the edges")) return false;
        long long a = -1, b = -1;
        if (std::sscanf(r.line, "%lld,%lld", &a, &b) != 2) return Unreadable(r, "edge");
        // An edge with an end outside 0 to numVertices - 1 is skipped while the rest of the file
        // still loads.
        if (a < 0 || b < 0 || a >= numVertices || b >= numVertices) continue;  // left out
        mesh_edge* e = NewMeshRecord<mesh_edge>();
        e->v1 = f.vertices[a];
        e->v2 = f.vertices[b];
        e->visible = 1;
        if (f.edgeTail)
            f.edgeTail->next = e;
        else
            f.edges = e;
        f.edgeTail = e;
    }
    if (!ReadSectionCount(r, &numMaterials, "material", 5)) return false;
    if (numMaterials > kMaxImportRecords) {
        ReportBrokenModel(r.path, "more materials than a model can have");
        return false;
    }
    f.materials.resize(numMaterials);
    for (ImportMaterial& im : f.materials) {
        if (!ReadRequiredLine(r, "the material names")) return false;
        im.mat = kvnmtrl();
        // Defaults go first so the shader lines read next override only what they name; the name
        // is the whole line, unlike a bone's first word.
        SetMaterialDefaults(&im.mat);
        KVE_CopyString(im.mat.name, r.line);
        unsigned int numShaderLines = 0, numTriangles = 0;
        if (!ReadCountLine(r, &numShaderLines, "the shader line count", 1)) return false;
        for (unsigned int k = 0; k < numShaderLines; ++k) {
            if (!ReadRequiredLine(r, "the shader lines")) return false;
            InterpretShaderInstruction(r.line, &im.mat, r.path);
        }
        if (!ReadCountLine(r, &numTriangles, "the triangle count", 18)) return false;
        im.triangles.reserve(numTriangles);
        for (unsigned int t = 0; t < numTriangles; ++t) {
            if (!ReadRequiredLine(r, "the triangles")) return false;
            long long i[3];
            ImportTriangle tri;
            if (std::sscanf(r.line, "%lld,%lld,%lld,%f,%f,%f,%f,%f,%f", &i[0], &i[1], &i[2], &tri.uv[0],
                            &tri.uv[1], &tri.uv[2], &tri.uv[3], &tri.uv[4], &tri.uv[5]) != 9)
                return Unreadable(r, "triangle");
            bool inside = true;
            for (int c = 0; c < 3; ++c) {
                // A triangle is kept only when all three indices lie in the vertex list; once one
                // fails, the later corners are set to 0 and the triangle is dropped.
                inside = inside && i[c] >= 0 && i[c] < numVertices;
                tri.idx[c] = static_cast<unsigned int>(inside ? i[c] : 0);
            }
            if (inside) im.triangles.push_back(tri);
        }
    }
    return true;
}

// Grows the level bone table, keeping every pointer into it valid.
void GrowLevelBones(int added) {
    // Copies every entry into a table added entries longer, the new ones value-initialised, and
    // moves table parent pointers, the theBone and parent pointers of level vertices and both
    // selections to the matching new entry; a pointer outside the old table stays as it is.
    kvnbone* old = gBones;
    kvnbone* grown = new kvnbone[gNumBones + added]();
    for (int i = 0; i < gNumBones; ++i) grown[i] = old[i];
    auto rebase = [&](kvnbone* p) -> kvnbone* {
        if (p && old && p >= old && p < old + gNumBones) return grown + (p - old);
        return p;
    };
    for (int i = 0; i < gNumBones; ++i) grown[i].parent = rebase(grown[i].parent);
    for (mesh_vert* v = baseMeshVert.next; v; v = v->next) {
        v->theBone = rebase(v->theBone);
        v->parent = rebase(v->parent);
    }
    selBone = rebase(selBone);
    gSelBone = rebase(gSelBone);
    delete[] old;
    gBones = grown;
    gNumBones += added;
}

bool MergeBones(ModelFileReader& r, ImportedFile& f) {
    const int n = static_cast<int>(f.bones.size());
    if (n == 0) return true;
    const int first = gNumBones;
    for (const ImportBone& b : f.bones) {
        // A link p maps to entry first + p - 2. Example: with 4 bones in the level, p = 1 names
        // entry 3, and for the first new bone p = 2 names entry 4, the bone itself. Every link is
        // checked before the table grows, so a bad one leaves the level bones as they were.
        long long target = static_cast<long long>(first) + b.parent - 2;
        if (target < 0 || target >= static_cast<long long>(first) + n) {
            ReportBrokenModel(r.path, "a bone names a parent outside the bone list");
            return false;
        }
    }
    // The file's vertices are not in the level list yet, so growing does not rebase them; they get
    // their theBone pointers only afterwards.
    GrowLevelBones(n);
    for (int k = 0; k < n; ++k) {
        const ImportBone& b = f.bones[k];
        kvnbone& bone = gBones[first + k];
        bone = kvnbone();
        KVE_CopyString(bone.signature, b.name);
        boneAssignment* entry = FindFreeBoneCodeAndAddToList(b.name);
        KVE_CopyString(bone.fourchars, entry ? entry->fourchars : "None");
        mesh_vert* pivot = f.vertices[b.pivot];
        bone.pos = pivot->pos;
        const long long parentIndex = static_cast<long long>(first) + b.parent - 2;
        // A bone that names itself gets no parent.
        const bool ownParent = parentIndex == first + k;
        bone.parent = ownParent ? nullptr : &gBones[parentIndex];
        // tempInt carries the pivot's file index to the second loop.
        bone.tempInt = static_cast<int>(b.pivot);
    }
    // A second pass, because a pivot's signature takes its parent's four-character code, and a
    // parent later in the file gets its code only in its own turn of the first loop.
    for (int k = 0; k < n; ++k) {
        kvnbone& bone = gBones[first + k];
        mesh_vert* pivot = f.vertices[bone.tempInt];
        pivot->isBone = 1;
        KVE_CopyString(pivot->bone1, bone.fourchars);
        KVE_CopyString(pivot->signature, bone.parent ? bone.parent->fourchars : "None");
        pivot->theBone = &bone;
    }
    return true;
}

void MergeMaterialsAndTriangles(ImportedFile& f) {
    level_triangle* first = nullptr;
    level_triangle* tail = nullptr;
    for (ImportMaterial& im : f.materials) {
        // Relies on the added material being the one gCurMaterial names.
        MeshEditorAddMaterial(im.mat.name);
        kvnmtrl& mat = gMaterials[gCurMaterial];
        char name[kModelNameSize];
        // The level material's name is kept across the whole-record copy on the next lines.
        KVE_CopyString(name, im.mat.name);
        mat = im.mat;
        KVE_CopyString(mat.name, name);
        // The level material starts without per-triangle arrays; its triangles name it through
        // roverudeMaterial instead.
        mat.numTriangles = 0;
        mat.indices = nullptr;
        mat.faceNormals = nullptr;
        mat.UVs = nullptr;
        mat.triangleTextures = nullptr;
        for (const ImportTriangle& tri : im.triangles) {
            level_triangle* lt = NewMeshRecord<level_triangle>();
            for (int c = 0; c < 3; ++c) {
                lt->vertexPtrs[c] = f.vertices[tri.idx[c]];
                lt->u[c] = tri.uv[2 * c];
                lt->v[c] = tri.uv[2 * c + 1];
            }
            lt->normal = GetNormalOfTrig(lt->vertexPtrs[0]->pos, lt->vertexPtrs[1]->pos, lt->vertexPtrs[2]->pos);
            lt->roverudeMaterial = gCurMaterial;
            lt->smooth = mat.shadeModel;
            lt->theTexture = mat.materialTexture;
            lt->visible = 1;
            if (tail)
                tail->next = lt;
            else
                first = lt;
            tail = lt;
        }
    }
    // The triangles of all materials are chained in file order and appended in one call.
    AppendLevelTriangles(first);
}

}  // namespace

void Import_Korvane_Mdl(const char* path, float scaleFactor) {
    ModelFileReader r;
    if (!r.Open(path)) {
        char msg[kPathSize + 64];
        std::snprintf(msg, sizeof msg, "//Could not open model file: \"%s\"\n", path ? path : "");
        OutputToConsole(msg);
        return;
    }
    // Any header result other than 1 merges nothing.
    if (ReadModelFileHeader(r) != 1) return;
    ImportedFile f;
    if (!ReadImport(r, scaleFactor, f)) return;
    // Level tables are created only when missing and only after the whole file has been read.
    if (!gBones || gNumBones < 1 || !gMaterials) InitLevelMaterialsAndBones();
    if (!MergeBones(r, f)) return;

    // Vertices named by a bone number take the code of that table entry.
    for (size_t k = 0; k < f.vertices.size(); ++k) {
        mesh_vert* v = f.vertices[k];
        // Pivots already carry their bone's own code from MergeBones.
        if (v->isBone) continue;
        long long b = f.vertexBones[k];
        // The file's number indexes the whole level table, not just the new bones: 0 names the
        // level's entry 0.
        KVE_CopyString(v->bone1, (b >= 0 && b < gNumBones) ? gBones[b].fourchars : "None");
    }
    // Clears the selection before the file's vertices, created selected, join the level.
    UnselectAllMeshVerts();
    // Vertices are chained in file order through next for the single append.
    for (size_t k = 0; k + 1 < f.vertices.size(); ++k) f.vertices[k]->next = f.vertices[k + 1];
    if (!f.vertices.empty()) AppendMeshVerts(f.vertices.front());
    // Needed because each new vertex still carries its index within the file.
    RenumberMeshVertices();
    AppendMeshEdges(f.edges);
    // The level owns the edges now; nulling the chain keeps the destructor off them.
    f.edges = nullptr;
    MergeMaterialsAndTriangles(f);
    f.vertices.clear();  // the level owns them now
    // Runs only once every part has joined the mesh.
    GenerateLevelFromMesh();
}
