// Orientation of level triangles and small per-triangle helpers.
#include "world/KVE_Mesh.h"

// A surface with this normal faces a direction (a move, or a line of sight
// from a point) when the two point against each other or meet square on.
int isFrontFacingTo(vector_type normal, vector_type dir) {
    return DotProduct(normal, dir) <= 0.0f ? 1 : 0;
}

void InvertTrigFacing(level_triangle* t) {
    mesh_vert* vp = t->vertexPtrs[1];
    t->vertexPtrs[1] = t->vertexPtrs[2];
    t->vertexPtrs[2] = vp;
    float f = t->u[1];
    t->u[1] = t->u[2];
    t->u[2] = f;
    f = t->v[1];
    t->v[1] = t->v[2];
    t->v[2] = f;
    t->normal = GetNormalOfTrig(t->vertexPtrs[0]->pos, t->vertexPtrs[1]->pos, t->vertexPtrs[2]->pos);
}

void FixTriangleFacing(level_triangle* trig, vector_type facePos, int out) {
    vector_type c{0, 0, 0};
    for (mesh_vert* v : trig->vertexPtrs) {
        c.x += v->pos.x;
        c.y += v->pos.y;
        c.z += v->pos.z;
    }
    vector_type d{c.x / 3.0f - facePos.x, c.y / 3.0f - facePos.y, c.z / 3.0f - facePos.z};
    Normalize(&d);
    if (isFrontFacingTo(trig->normal, d) == out) InvertTrigFacing(trig);
}

vector_type* TriangleCollPlane(level_triangle* trig) {
    for (int i = 0; i < 3; ++i) gTheVerts[i] = trig->vertexPtrs[i]->pos;
    return gTheVerts;
}

void MarkAllTriangles(level_triangle* base, int trueOrFalse) {
    ForgetCulledBoxes();
    for (level_triangle* t = base; t; t = t->next) t->marked = trueOrFalse;
}
