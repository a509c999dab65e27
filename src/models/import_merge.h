// The records one import makes, kept apart from the level until the file is
// read, then merged at the ends of the level lists.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "world/KVE_Mesh.h"
#include "world/growing_array.h"

class ImportBatch {
public:
    ImportBatch() = default;
    ImportBatch(const ImportBatch&) = delete;
    ImportBatch& operator=(const ImportBatch&) = delete;
    ~ImportBatch();  // frees whatever was not merged

    // A new vertex numbered by its place in the file (selected).
    mesh_vert* AddVertex(vector_type pos);
    // Keeps a slot for a vertex that could not be read, so that the file's
    // numbering stays; triangles naming it are refused.
    void AddMissingVertex() {
        if (Keep(nullptr)) ++missing_;
    }
    size_t VertexCount() const { return verts_.Size(); }
    mesh_vert* Vertex(long i) const {
        return i >= 0 && size_t(i) < verts_.Size() ? verts_[size_t(i)] : nullptr;
    }
    // A triangle over three file vertex numbers with the importers' defaults
    // and its three edges; null (and counted as refused) when a number is
    // out of range or names a vertex that could not be read.
    level_triangle* AddTriangle(long a, long b, long c);
    // The batch's triangles in order, linked through `next` (null when none).
    level_triangle* FirstTriangle() const { return trigs_.first; }
    int Refused() const { return refused_; }
    // Frees the triangles and edges made so far (the vertices stay) and
    // forgets the refused ones.
    void DropTriangles();

    // Clears `selected` on the level's vertices when asked, appends the new
    // vertices, renumbers all level vertices, appends triangles and edges.
    void MergeIntoLevel(bool clearSelected);
    bool Empty() const { return verts_.Empty() && !trigs_.first; }

private:
    // Records are made in bulk (NewPooled*) and chained as they come.
    template <typename T>
    struct Chain {
        T* first = nullptr;
        T* last = nullptr;
        void Append(T* r) {
            if (last) last->next = r;
            else first = r;
            last = r;
        }
    };
    // The file's vertices by number (null: could not be read); grown without
    // copies, as a large file's count is not known up front.
    // Numbers v by its place in verts_; once memory ran out no later vertex
    // is kept, so that none takes the number of one that was lost (triangles
    // naming them are refused).
    bool Keep(mesh_vert* v) {
        full_ = full_ || !verts_.Push(v);
        return !full_;
    }
    GrowingArray<mesh_vert*> verts_;
    bool full_ = false;
    // The vertices made, linked as they come (each numbered by its slot),
    // and the slots kept for vertices that could not be read.
    Chain<mesh_vert> made_;
    size_t missing_ = 0;
    Chain<level_triangle> trigs_;
    Chain<mesh_edge> edges_;
    int refused_ = 0;
};

// The part of a path up to and including its last directory divider.
std::string FolderOfPath(const std::string& path);
// The part after the last divider ('/' or '\\').
std::string FileNameOfPath(const std::string& path);
// The folder rule of the importers: the file must lie under the game folder
// (dialog message otherwise). Returns 1 when it does.
int CheckModelInGameFolder(const char* fileName);
// The folder rule, then the file opened for reading ("Could not open file."
// through the dialog channel when it cannot be). Null when nothing is to be read.
FILE* OpenModelInGameFolder(const char* fileName);
// GenerateLevelFromMesh at the end of a Ridevuda, 3DS, LightWave or OBJ
// import, unless an ImportListsOnly is held.
void RegenerateLevelAfterImport();
// Console line "// \"<file>\": <text>\n".
void ReportImportProblem(const char* fileName, const char* text);
