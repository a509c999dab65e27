// Making, linking, counting and deleting level mesh records.
#include <cstdlib>

#include "models/KVE_Models.h"
#include "world/KVE_Mesh.h"
#include "world/mesh_record_pool.h"
#include "world/tree_index.h"
#include "world/vector_math_inline.h"

namespace {
// Walks from the head to the last record. On an empty list that is the head itself, so appending
// onto it sets the list's first record.
template <typename T>
T* TailOf(T* head) {
    T* p = head;
    while (p->next) p = p->next;
    return p;
}
}  // namespace

// The index is one past the largest in the list, or 0 when the list is empty: indices 0, 5, 2 give
// 6. Counting records instead could repeat an index still in use, e.g. indices 0, 1, 3 count to 3.
mesh_vert* NewEmptyMeshVert(vector_type pos) {
    unsigned int index = 0;
    bool any = false;
    for (mesh_vert* v = baseMeshVert.next; v; v = v->next) {
        if (!any || v->index >= index) index = v->index + 1;
        any = true;
    }
    return NewMeshVertWithIndex(pos, index);
}

namespace {
// A locked axis is zeroed before anything is stored, so pos, collPos and gLastVertexPos all hold
// the locked value. A null record from a failed allocation is passed straight back.
mesh_vert* SetUpMeshVert(mesh_vert* vert, vector_type pos, unsigned int index) {
    if (!vert) return nullptr;
    if (gXLocked) pos.x = 0;
    if (gYLocked) pos.y = 0;
    if (gZLocked) pos.z = 0;
    vert->pos = pos;
    vert->collPos = pos;
    gLastVertexPos = pos;
    vert->index = index;
    vert->weight = 100;
    KVE_CopyString(vert->bone1, "None");
    vert->visible = 1;
    return vert;
}

level_triangle* SetUpLevelTriangle(level_triangle* t, mesh_vert* a, mesh_vert* b, mesh_vert* c) {
    if (!t) return nullptr;
    t->vertexPtrs[0] = a;
    t->vertexPtrs[1] = b;
    t->vertexPtrs[2] = c;
    t->visible = 1;
    // GetNormalOfTrig's arithmetic, inline: an import makes a triangle per
    // face, and the call's three corners passed by value went through memory.
    t->normal = vecmath::NormalOfTrig(a->pos, b->pos, c->pos);
    return t;
}

mesh_edge* SetUpMeshEdge(mesh_edge* e, mesh_vert* v1, mesh_vert* v2) {
    if (!e) return nullptr;
    e->v1 = v1;
    e->v2 = v2;
    e->visible = 1;
    return e;
}

// Records come zeroed, so every field the set-up helpers leave alone (next, selected, flags)
// starts at zero.
template <typename T>
T* Allocated() {
    return static_cast<T*>(std::calloc(1, sizeof(T)));
}
template <typename T>
T* Pooled() {
    return static_cast<T*>(PoolMeshRecord(sizeof(T)));
}
}  // namespace

mesh_vert* NewMeshVertWithIndex(vector_type pos, unsigned int index) {
    return SetUpMeshVert(Allocated<mesh_vert>(), pos, index);
}
level_triangle* NewLevelTriangle(mesh_vert* a, mesh_vert* b, mesh_vert* c) {
    return SetUpLevelTriangle(Allocated<level_triangle>(), a, b, c);
}
mesh_edge* NewMeshEdge(mesh_vert* v1, mesh_vert* v2) { return SetUpMeshEdge(Allocated<mesh_edge>(), v1, v2); }

mesh_vert* NewPooledMeshVert(vector_type pos, unsigned int index) {
    return SetUpMeshVert(Pooled<mesh_vert>(), pos, index);
}
level_triangle* NewPooledLevelTriangle(mesh_vert* a, mesh_vert* b, mesh_vert* c) {
    return SetUpLevelTriangle(Pooled<level_triangle>(), a, b, c);
}
mesh_edge* NewPooledMeshEdge(mesh_vert* v1, mesh_vert* v2) { return SetUpMeshEdge(Pooled<mesh_edge>(), v1, v2); }

// Each append walks the whole list to its tail. first may be a whole chain, whose links are kept
// as they are.
void AppendMeshVerts(mesh_vert* first) { TailOf(&baseMeshVert)->next = first; }
void AppendMeshEdges(mesh_edge* first) { TailOf(&baseEdge)->next = first; }
void AppendLevelTriangles(level_triangle* first) { TailOf(&baseLT)->next = first; }

void RenumberMeshVertices() {
    unsigned int n = 0;
    for (mesh_vert* v = baseMeshVert.next; v; v = v->next) v->index = n++;
}

void UnselectAllMeshVerts() {
    for (mesh_vert* v = baseMeshVert.next; v; v = v->next) v->selected = 0;
}

unsigned int CountMeshVerts() {
    unsigned int n = 0;
    for (mesh_vert* v = baseMeshVert.next; v; v = v->next) ++n;
    return n;
}
unsigned int CountMeshEdges() {
    unsigned int n = 0;
    for (mesh_edge* e = baseEdge.next; e; e = e->next) ++n;
    return n;
}
unsigned int CountLevelTriangles() {
    unsigned int n = 0;
    for (level_triangle* t = baseLT.next; t; t = t->next) ++n;
    return n;
}

namespace {
// A bone vertex also deletes its bone by the name in bone1 before the record goes.
void FreeVertex(mesh_vert* v) {
    if (v->isBone) DeleteBone(v->bone1);
    FreeMeshRecord(v);
}
}  // namespace

// With all set, every record of the three lists is freed; otherwise only the selected vertices and
// what uses them. The tree index is invalidated and the cursors are reset in both cases, because
// either could point at freed records.
void DeleteVertices(int all) {
    // Triangles may be freed: the tree index must not point at them.
    InvalidateTreeIndex();
    if (all) {
        for (mesh_vert* v = baseMeshVert.next; v;) {
            mesh_vert* next = v->next;
            FreeVertex(v);
            v = next;
        }
        // Edges and triangles can be freed as plain chains here, since every vertex they could
        // name is freed too.
        FreeMeshRecordChain(baseEdge.next);
        FreeMeshRecordChain(baseLT.next);
        baseMeshVert.next = nullptr;
        baseEdge.next = nullptr;
        baseLT.next = nullptr;
        meshVertPtr = &baseMeshVert;
        edgePtr = &baseEdge;
        trigPtr = &baseLT;
        return;
    }
    // Only the selected vertices, with every edge and triangle that uses one.
    mesh_edge* eprev = &baseEdge;
    for (mesh_edge* e = baseEdge.next; e;) {
        mesh_edge* next = e->next;
        if ((e->v1 && e->v1->selected) || (e->v2 && e->v2->selected)) {
            eprev->next = next;
            FreeMeshRecord(e);
        } else {
            eprev = e;
        }
        e = next;
    }
    // Edges and triangles go before the vertices because testing them reads each corner's selected
    // flag, which would be freed memory once the vertices are gone.
    level_triangle* tprev = &baseLT;
    for (level_triangle* t = baseLT.next; t;) {
        level_triangle* next = t->next;
        bool uses = false;
        for (mesh_vert* c : t->vertexPtrs)
            if (c && c->selected) uses = true;
        if (uses) {
            tprev->next = next;
            FreeMeshRecord(t);
        } else {
            tprev = t;
        }
        t = next;
    }
    mesh_vert* vprev = &baseMeshVert;
    for (mesh_vert* v = baseMeshVert.next; v;) {
        mesh_vert* next = v->next;
        if (v->selected) {
            vprev->next = next;
            FreeVertex(v);
        } else {
            vprev = v;
        }
        v = next;
    }
    meshVertPtr = &baseMeshVert;
    edgePtr = &baseEdge;
    trigPtr = &baseLT;
}
