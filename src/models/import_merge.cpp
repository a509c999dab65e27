// Collecting an import's records and merging them into the level lists.
#include "models/import_merge.h"

#include <cstdlib>
#include <cstring>

#include "models/KVE_Import.h"
#include "script/KVE_Scripts.h"
#include "world/mesh_record_pool.h"

ImportBatch::~ImportBatch() {
    for (mesh_vert* v : verts_) FreeMeshRecord(v);
    FreeMeshRecordChain(trigs_.first);
    FreeMeshRecordChain(edges_.first);
}

mesh_vert* ImportBatch::AddVertex(vector_type pos) {
    if (full_) return nullptr;
    mesh_vert* v = NewPooledMeshVert(pos, unsigned(verts_.Size()));
    if (v) v->selected = 1;
    if (!Keep(v)) {  // out of memory: the vertex is not kept
        FreeMeshRecord(v);
        return nullptr;
    }
    if (v) {
        made_.Append(v);
    } else {
        ++missing_;
    }
    return v;
}

void ImportBatch::DropTriangles() {
    FreeMeshRecordChain(trigs_.first);
    FreeMeshRecordChain(edges_.first);
    trigs_ = {};
    edges_ = {};
    refused_ = 0;
}

level_triangle* ImportBatch::AddTriangle(long a, long b, long c) {
    mesh_vert* va = Vertex(a);
    mesh_vert* vb = Vertex(b);
    mesh_vert* vc = Vertex(c);
    if (!va || !vb || !vc) {
        ++refused_;
        return nullptr;
    }
    level_triangle* t = NewPooledLevelTriangle(va, vb, vc);
    if (!t) return nullptr;
    t->smooth = gDefaultSmooth;
    t->transparent = gDefaultTransparent;
    t->invisible = gDefaultInvisible;
    trigs_.Append(t);
    mesh_vert* pairs[3][2] = {{va, vb}, {vb, vc}, {va, vc}};
    for (auto& p : pairs)
        if (mesh_edge* e = NewPooledMeshEdge(p[0], p[1])) edges_.Append(e);
    return t;
}

void ImportBatch::MergeIntoLevel(bool clearSelected) {
    // One walk of the level's vertices clears their selection, numbers them
    // and finds the end of the list; the new vertices are numbered on from
    // there as they are linked.
    unsigned int n = 0;
    mesh_vert* last = &baseMeshVert;
    for (mesh_vert* v = baseMeshVert.next; v; v = v->next) {
        if (clearSelected) v->selected = 0;
        v->index = n++;
        last = v;
    }
    if (n == 0 && missing_ == 0) {
        // Numbered by their slots from 0 and linked already: they are the
        // level's vertices as they stand.
        last->next = made_.first;
    } else {
        for (mesh_vert* v : verts_) {
            if (!v) continue;
            v->index = n++;
            v->next = nullptr;
            last->next = v;
            last = v;
        }
    }
    AppendLevelTriangles(trigs_.first);
    AppendMeshEdges(edges_.first);
    verts_.Release();
    made_ = {};
    missing_ = 0;
    trigs_ = {};
    edges_ = {};
    refused_ = 0;
}

namespace {
int gListsOnlyHolds = 0;  // ImportListsOnly objects alive
}  // namespace

ImportListsOnly::ImportListsOnly() { ++gListsOnlyHolds; }
ImportListsOnly::~ImportListsOnly() { --gListsOnlyHolds; }

void RegenerateLevelAfterImport() {
    if (gListsOnlyHolds == 0) GenerateLevelFromMesh();
}

std::string FolderOfPath(const std::string& path) {
    size_t p = path.find_last_of("/\\");
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string FileNameOfPath(const std::string& path) {
    size_t p = path.find_last_of("/\\");
    return p == std::string::npos ? path : path.substr(p + 1);
}

int CheckModelInGameFolder(const char* fileName) {
    const size_t n = std::strlen(routePath);
    if (fileName && std::strncmp(fileName, routePath, n) == 0) return 1;
    OutputToDialog("The model file has to be in the Korvane folder or sub-folders of the Korvane folder.");
    return 0;
}

FILE* OpenModelInGameFolder(const char* fileName) {
    if (!CheckModelInGameFolder(fileName)) return nullptr;
    FILE* f = std::fopen(fileName, "rb");
    if (!f) {
        OutputToDialog("Could not open file.");
        return nullptr;
    }
    // The binary readers take a few bytes at a time: read ahead in larger
    // blocks than stdio's default.
    std::setvbuf(f, nullptr, _IOFBF, size_t(1) << 16);
    return f;
}

void ReportImportProblem(const char* fileName, const char* text) {
    std::string line = std::string("// \"") + (fileName ? fileName : "") + "\": " + text + "\n";
    OutputToConsole(line.c_str());
}
