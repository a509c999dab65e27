// Contacts between movers: two upright cylinders during a move (used by the
// collide-and-slide), and a sphere moved against the level and the other
// objects (used by falls and "spherecoll").
#include <cmath>
#include <vector>

#include "models/KVE_Models.h"
#include "script/KVE_Scripts.h"
#include "world/KVE_Collision.h"
#include "world/KVE_Culling.h"
#include "world/KVE_Mesh.h"
#include "world/query_bvh.h"

float gPlayerBoundingSphereRadius = 0.6f;

namespace {
void ResetObjectCollision() { gPlayerBoundingSphereRadius = 0.6f; }
KVE_ResetRegistration gResetObjectCollision(ResetObjectCollision);

vector_type Add(vector_type a, vector_type b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vector_type Sub(vector_type a, vector_type b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vector_type Scale(vector_type a, float k) { return {a.x * k, a.y * k, a.z * k}; }
vector_type Unit(vector_type a) {
    Normalize(&a);
    return a;
}

constexpr float kFar = 65535.0f;

// The nearest contact of a sphere test so far.
struct SphereContact {
    bool found = false;
    float nearest = kFar;
    vector_type point{0, 0, 0};
};

// A sphere moving from start to destination (start + dir, radius r) against
// the plane of one level triangle. The triangle counts when the sphere,
// coming from the front of the plane, reaches it before the end of the move,
// and the point where it first touches the plane lies in the triangle (with a
// small tolerance, so that seams between neighbouring triangles hold).
void SphereAgainstTriangle(const level_triangle* trig, vector_type start, vector_type dir, float r,
                           SphereContact* contact) {
    if (!trig->vertexPtrs[0] || !trig->vertexPtrs[1] || !trig->vertexPtrs[2]) return;
    const vector_type p0 = trig->vertexPtrs[0]->pos, p1 = trig->vertexPtrs[1]->pos, p2 = trig->vertexPtrs[2]->pos;
    const vector_type n = GetNormalOfTrig(p0, p1, p2);
    if (DotProduct(n, n) == 0.0f) return;  // degenerate triangle
    const float toward = DotProduct(n, dir);
    if (toward >= 0.0f) return;  // moving away from the front side or along it
    const float d = DotProduct(n, p0);
    const float startDistance = DotProduct(n, start) - d;
    const float endDistance = startDistance + toward;
    if (startDistance < 0.0f || endDistance >= r) return;  // behind it, or never reaches it
    float t = (startDistance - r) / (startDistance - endDistance);
    if (t < 0.0f) t = 0.0f;  // already touching: contact at the start
    const vector_type touch = Sub(Add(start, Scale(dir, t)), Scale(n, r));
    // Barycentric coordinates of the touch point.
    const vector_type u = Sub(p1, p0), v = Sub(p2, p0), w = Sub(touch, p0);
    const float uu = DotProduct(u, u), uv = DotProduct(u, v), vv = DotProduct(v, v);
    const float wu = DotProduct(w, u), wv = DotProduct(w, v);
    const float denom = uv * uv - uu * vv;
    if (denom == 0.0f) return;
    const float s = (uv * wv - vv * wu) / denom;
    const float q = (uv * wu - uu * wv) / denom;
    if (s < -0.01f || q < -0.01f || s + q > 1.01f) return;
    const float distance = vectorDistance(touch, start);
    if (distance < contact->nearest) {
        contact->nearest = distance;
        contact->point = touch;
        contact->found = true;
    }
}

void ConsiderPoint(vector_type point, vector_type start, SphereContact* contact) {
    const float distance = vectorDistance(point, start);
    if (distance < contact->nearest) {
        contact->nearest = distance;
        contact->point = point;
        contact->found = true;
    }
}

// Another sphere (centre c, radius R) that the moving sphere enters during
// the move; the contact point lies on its surface towards the destination.
// Later contacts replace the point; the nearest distance keeps the smaller.
bool SphereAgainstSphere(vector_type start, vector_type destination, float r, vector_type c, float R,
                         SphereContact* contact) {
    if (!(vectorDistance(start, c) > r + R + 0.00001f)) return false;
    if (!(vectorDistance(destination, c) <= r + R)) return false;
    contact->point = Add(c, Scale(Unit(Sub(destination, c)), R));
    const float distance = vectorDistance(contact->point, destination);
    if (distance < contact->nearest) contact->nearest = distance;
    contact->found = true;
    return true;
}
}  // namespace

int CollisionOfTwoCylinders(vector_type v, vector_type c, float c1height, float c1radius, vector_type c2,
                            float c2height, float c2radius, vector_type* I, float* t) {
    const vector_type d = Sub(c, c2);
    const float R = c1radius + c2radius;
    const float a = v.x * v.x + v.z * v.z;
    const float b = 2.0f * (v.x * d.x + v.z * d.z);
    const float k = d.x * d.x + d.z * d.z - R * R;
    const bool overlapping = k <= 0.0f;
    // Cylinders that already overlap do not hold each other, so that an
    // object stuck inside another can move out.
    if (overlapping && !gDoInnerCollision) return 0;
    float root = 0.0f;
    if (getLowestRoot(a, b, k, 1.0f, &root)) {
        const float y = v.y * root + d.y;
        if (std::fabs(y) > c1height + c2height) return 0;
        *t = root;
        *I = Add(c2, Scale(Unit(vector_type{v.x * root + d.x, y, v.z * root + d.z}), c2radius));
        return 1;
    }
    if (!overlapping) return 0;
    // Inside horizontally from the start: stand on top when the heights meet.
    const float gap = c1height + c2height - std::fabs(d.y + v.y);
    *t = 0.0f;
    if (gap > 0.0f) {
        *I = vector_type{c.x + v.x, c2.y + c2height + c1height + 0.0001f, c.z + v.z};
        return 1;
    }
    return 0;
}

int StandardObjectCollision(human_being* obj, vector_type dir, vector_type* dirToColl,
                            vector_type* intersectionPoint, vector_type* newDirection) {
    if (dir.x == 0.0f && dir.y == 0.0f && dir.z == 0.0f) return 0;

    vector_type start;
    float r;
    if (obj) {
        const vector_type offset = obj->mdl ? obj->mdl->translatedSphereCenter : vector_type{0, 0, 0};
        start = vector_type{obj->xpos + offset.x, obj->ypos + offset.y, obj->zpos + offset.z};
        r = obj->mdl ? obj->mdl->boundingSphereRadius : 0.0f;
    } else {
        start = vector_type{playerPos.x, playerPos.y + 1.0f, playerPos.z};
        r = gPlayerBoundingSphereRadius;
    }
    const vector_type destination = Add(start, dir);
    SphereContact contact;

    // Level triangles: the planes are built from the vertex positions here,
    // for the candidates of the swept sphere's box.
    if (baseLT.next) {
        const vector_type lo{std::fmin(start.x, destination.x) - r, std::fmin(start.y, destination.y) - r,
                             std::fmin(start.z, destination.z) - r};
        const vector_type hi{std::fmax(start.x, destination.x) + r, std::fmax(start.y, destination.y) + r,
                             std::fmax(start.z, destination.z) + r};
        static std::vector<level_triangle*> candidates;
        CollectTrianglesInBox(lo, hi, &candidates);
        for (const level_triangle* t : candidates) SphereAgainstTriangle(t, start, dir, r, &contact);
    }

    // Edges and vertices of the level mesh, only when no triangle was touched.
    if (!contact.found) {
        auto edge = [&](const mesh_edge* e) {
            if (!e->v1 || !e->v2) return;
            vector_type foot;
            vector_type a = e->v1->pos, b = e->v2->pos, dest = destination;
            if (PointOnLinePerpendicularToPoint(&dest, &a, &b, &foot) && vectorDistance(foot, destination) <= r)
                ConsiderPoint(foot, start, &contact);
        };
        auto vertex = [&](const mesh_vert* v) {
            if (vectorDistance(v->pos, destination) <= r) ConsiderPoint(v->pos, start, &contact);
        };
        // Only the edges and vertices near the destination can be within r.
        static std::vector<mesh_edge*> nearEdges;
        static std::vector<mesh_vert*> nearVerts;
        if (QueryMeshPointsNear(destination, r, &nearEdges, &nearVerts)) {
            for (const mesh_edge* e : nearEdges) edge(e);
            for (const mesh_vert* v : nearVerts) vertex(v);
        } else {
            for (const mesh_edge* e = baseEdge.next; e; e = e->next) edge(e);
            for (const mesh_vert* v = baseMeshVert.next; v; v = v->next) vertex(v);
        }
    }

    if (baseHuman) {
        for (human_being* h = baseHuman->next; h; h = h->next) {
            if (h == obj || h->objectType == 2 || !h->mdl) continue;
            const vector_type c = Add(vector_type{h->xpos, h->ypos, h->zpos}, h->mdl->translatedSphereCenter);
            if (SphereAgainstSphere(start, destination, r, c, h->mdl->boundingSphereRadius, &contact))
                gHitPerson = h;
        }
    }
    if (obj) {
        const vector_type c{playerPos.x, playerPos.y + 1.0f, playerPos.z};
        if (SphereAgainstSphere(start, destination, r, c, 0.6f, &contact)) gHitPerson = nullptr;
    }

    if (!contact.found) return 0;
    const vector_type normal = Unit(Sub(start, contact.point));
    gCollisionNormal = normal;
    if (intersectionPoint) {
        *intersectionPoint = contact.point;
        if (dirToColl) {
            const vector_type toContact = Sub(contact.point, start);
            const float length = std::sqrt(DotProduct(toContact, toContact));
            *dirToColl = Scale(Unit(toContact), length - r + 0.00001f);
        }
    }
    if (newDirection) {
        // The end of the move projected onto the contact's tangent plane,
        // lifted a hair off it.
        const vector_type end = Add(contact.point, dir);
        const float above = DotProduct(normal, Sub(end, contact.point));
        const vector_type projected = Add(Sub(end, Scale(normal, above)), Scale(normal, 0.000001f));
        *newDirection = Sub(projected, contact.point);
    }
    return 1;
}
