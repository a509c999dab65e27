// Building the level mesh point by point: selecting or making vertices and
// joining them with edges; every triangle a new edge closes is filled in.
#include <cmath>

#include "world/KVE_Mesh.h"
#include "world/mesh_edit.h"

namespace {
constexpr float kPointTolerance = 0.01f;

bool Near(const vector_type& a, const vector_type& b) {
    return std::fabs(a.x - b.x) <= kPointTolerance && std::fabs(a.y - b.y) <= kPointTolerance &&
           std::fabs(a.z - b.z) <= kPointTolerance;
}

bool Joins(const mesh_edge* e, const mesh_vert* a, const mesh_vert* b) {
    return (e->v1 == a && e->v2 == b) || (e->v1 == b && e->v2 == a);
}

void ClearSelection() {
    for (mesh_vert* v = baseMeshVert.next; v; v = v->next) v->selected = v->oldSelected = 0;
}

mesh_vert* MakeVertexAtHead(vector_type pos) {
    mesh_vert* v = NewEmptyMeshVert(pos);
    if (!v) return nullptr;
    v->next = baseMeshVert.next;
    baseMeshVert.next = v;
    return v;
}

// Joins V to P with a new edge at the head of the edge list and makes a
// triangle (V, P, W) for every pair of older edges V-W and W-P.
void Join(mesh_vert* V, mesh_vert* P) {
    for (mesh_edge* e = baseEdge.next; e; e = e->next)
        if (Joins(e, V, P)) return;
    mesh_edge* edge = NewMeshEdge(V, P);
    if (!edge) return;
    mesh_edge* older = baseEdge.next;
    edge->next = older;
    baseEdge.next = edge;
    for (mesh_edge* E = older; E; E = E->next) {
        if (E->v1 != V && E->v2 != V) continue;
        mesh_vert* W = E->v1 == V ? E->v2 : E->v1;
        for (mesh_edge* F = older; F; F = F->next) {
            if (F == E || !Joins(F, W, P)) continue;
            level_triangle* t = NewLevelTriangle(V, P, W);
            if (!t) continue;
            t->smooth = gDefaultSmooth;
            t->transparent = gDefaultTransparent;
            t->invisible = gDefaultInvisible;
            t->next = baseLT.next;
            baseLT.next = t;
            FixTriangleFacing(t, gFacePos, gFaceOut);
        }
    }
}
}  // namespace

mesh_vert* FindMeshVertexNear(vector_type pos) {
    for (mesh_vert* v = baseMeshVert.next; v; v = v->next)
        if (Near(v->pos, pos)) return v;
    return nullptr;
}

void SelectMeshVertexAt(const vector_type* pos) {
    ClearSelection();
    if (!pos) return;
    mesh_vert* v = FindMeshVertexNear(*pos);
    if (!v) v = MakeVertexAtHead(*pos);
    if (!v) return;
    v->selected = v->oldSelected = 1;
}

void LineToMeshVertexAt(vector_type pos) {
    bool anySelected = false;
    for (mesh_vert* v = baseMeshVert.next; v; v = v->next)
        if (v->selected) anySelected = true;
    if (!anySelected) {
        SelectMeshVertexAt(&pos);
        return;
    }
    mesh_vert* P = FindMeshVertexNear(pos);
    if (!P) P = MakeVertexAtHead(pos);
    if (!P) return;
    for (mesh_vert* V = baseMeshVert.next; V; V = V->next) {
        if (V == P || !V->selected) continue;
        Join(V, P);
        V->selected = V->oldSelected = 0;
    }
    P->selected = 1;
}
