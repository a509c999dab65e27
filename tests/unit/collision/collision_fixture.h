// Common set-up of the collision tests: a clean engine, captured report
// channels, and helpers that build level triangles and plain objects with a
// hand-made model record.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "KVE.h"
#include "engine_fixture.h"
#include "models/KVE_Models.h"
#include "script/KVE_Scripts.h"
#include "world/KVE_Collision.h"
#include "world/KVE_Mesh.h"
#include "world/KVE_Objects.h"
#include "world/object_model_box.h"

namespace colltest {

inline vector_type V(float x, float y, float z) { return vector_type{x, y, z}; }

// One level triangle a, b, c (its normal is (b - a) x (c - a), unit length).
inline level_triangle* AddTriangle(vector_type a, vector_type b, vector_type c) {
    mesh_vert* va = NewEmptyMeshVert(a);
    AppendMeshVerts(va);
    mesh_vert* vb = NewEmptyMeshVert(b);
    AppendMeshVerts(vb);
    mesh_vert* vc = NewEmptyMeshVert(c);
    AppendMeshVerts(vc);
    level_triangle* t = NewLevelTriangle(va, vb, vc);
    AppendLevelTriangles(t);
    return t;
}

// A quad a, b, c, d as the triangles (a, b, c) and (a, c, d).
inline void AddQuad(vector_type a, vector_type b, vector_type c, vector_type d) {
    AddTriangle(a, b, c);
    AddTriangle(a, c, d);
}

// Floor y = h facing +y over [-s, s] in x and z.
inline void AddFloor(float h, float s) { AddQuad(V(-s, h, -s), V(-s, h, s), V(s, h, s), V(s, h, -s)); }

// Wall x = x0 facing -x over [-s, s] in y and z.
inline void AddWallFacingMinusX(float x0, float s) {
    AddQuad(V(x0, -s, -s), V(x0, -s, s), V(x0, s, s), V(x0, s, -s));
}

// An object at pos with a zeroed model whose collision shape is given:
// ellipsoid radii (also the box half sizes), cylinder radius and sphere
// radius; linked at the end of the object list.
inline human_being* AddObject(vector_type pos, vector_type radii, float cradius, float sphereRadius) {
    InitObjectList();
    human_being* h = new human_being();
    ZeroHuman(h);
    h->extra->tempf[0] = 100.0f;
    kvnmdl* m = new kvnmdl();
    m->parent = h;
    m->eRadius = radii;
    m->cradius = cradius;
    m->boundingSphereRadius = sphereRadius;
    m->scalars = V(1, 1, 1);
    h->mdl = m;
    SetModelWorldBox(m, V(pos.x - radii.x, pos.y - radii.y, pos.z - radii.z), V(pos.x + radii.x, pos.y + radii.y, pos.z + radii.z));
    h->xpos = pos.x;
    h->ypos = pos.y;
    h->zpos = pos.z;
    human_being* last = baseHuman;
    while (last->next) last = last->next;
    last->next = h;
    h->next = nullptr;
    return h;
}

// A generated level of about n triangles: a bumpy terrain of 1 x 1 cells
// (two triangles each) over half of them, and small triangles of random
// orientation scattered above it for the rest. Returns the side length of
// the square it covers. The same seed gives the same level.
float BuildRandomLevel(int n, unsigned seed);

class CollisionTest : public kvetest::EngineTest {
protected:
    void SetUp() override {
        kvetest::EngineTest::SetUp();
        InitObjectList();
        // The player stands far away unless a test places it.
        playerPos = V(1000, 1000, 1000);
    }
};

}  // namespace colltest
