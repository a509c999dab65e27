// Swept-ellipsoid collide-and-slide: the mover is an ellipsoid that becomes a
// unit sphere once every coordinate is divided by its radii. A move is cut at
// the first contact with a level triangle or another mover's cylinder and the
// rest is slid along the tangent plane at the contact, a few times at most;
// a gravity pass without sliding follows.
#include <cmath>
#include <utility>
#include <vector>

#include "models/KVE_Models.h"
#include "script/KVE_Scripts.h"
#include "world/KVE_Collision.h"
#include "world/KVE_Culling.h"
#include "world/KVE_Mesh.h"
#include "world/KVE_Objects.h"
#include "world/query_bvh.h"
#include "world/vector_math_inline.h"

// Limits the slide passes. collideWithWorld stops once the depth exceeds this limit. With 5,
// passes run at depths 0 through 5, so there are at most six collision checks per call.
int gMaxCollisionRecursionDepth = 5;
int collisionRecursionDepth = 0;
// While set, collideWithWorld stops at the first contact instead of sliding. collideAndSlide sets
// it only around its gravity pass.
int gGravityCheck = 0;
// Player ellipsoid radii. The y radius is also the height of the centre above playerPos, and x is
// the player's cylinder radius in object tests.
vector_type gPlayerDimensions = {0.2f, 0.6f, 0.2f};
int gPlayerCollisions = 1;
// World-space point of the latest cylinder contact found, which need not be the nearest one kept.
vector_type gCollisionPoint = {0, 0, 0};

namespace {
void ResetSlideState() {
    gMaxCollisionRecursionDepth = 5;
    collisionRecursionDepth = 0;
    gGravityCheck = 0;
    gPlayerDimensions = vector_type{0.2f, 0.6f, 0.2f};
    gPlayerCollisions = 1;
    gCollisionPoint = vector_type{0, 0, 0};
}
KVE_ResetRegistration gResetSlide(ResetSlideState);

vector_type Add(vector_type a, vector_type b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vector_type Sub(vector_type a, vector_type b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vector_type Scale(vector_type a, float k) { return {a.x * k, a.y * k, a.z * k}; }
vector_type Mul(vector_type a, vector_type b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
// Dividing by the radii maps world units into ellipsoid space, and Mul maps them back.
vector_type Div(vector_type a, vector_type b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }
float Length(vector_type a) { return std::sqrt(vecmath::Dot(a, a)); }
vector_type Unit(vector_type a) {
    vecmath::Normalize(&a);
    return a;
}

bool IsFinite(vector_type v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// The vector, or no move at all when it is not finite.
vector_type Finite(vector_type v) { return IsFinite(v) ? v : vector_type{0, 0, 0}; }

// Radii must be positive to divide by: a flat model (one extent 0) or a
// negative "egg" factor would otherwise turn positions into infinities.
float UsableRadius(float r) {
    // For example, -0.5 becomes 0.5, while 0 or NaN becomes 0.0001. NaN fails isfinite after fabs.
    r = std::fabs(r);
    if (!std::isfinite(r) || r < 0.0001f) return 0.0001f;
    return r;
}

vector_type UsableRadii(vector_type r) { return {UsableRadius(r.x), UsableRadius(r.y), UsableRadius(r.z)}; }

// Start point (world units) and ellipsoid radii of a mover.
void MoverShape(const human_being* hum, vector_type* centre, vector_type* radii) {
    // The player's centre sits gPlayerDimensions.y above playerPos, and collideAndSlide subtracts
    // it again when writing back.
    if (!hum) {
        *centre = vector_type{playerPos.x, playerPos.y + gPlayerDimensions.y, playerPos.z};
        *radii = gPlayerDimensions;
        return;
    }
    vector_type offset{0, 0, 0};
    // A mover without a model uses unit radii and no centre offset.
    vector_type r{1, 1, 1};
    if (hum->mdl) {
        offset = hum->mdl->translatedSphereCenter;
        r = hum->mdl->eRadius;
    }
    *centre = vector_type{hum->xpos + offset.x, hum->ypos + offset.y, hum->zpos + offset.z};
    *radii = r;
}

// Keeps an object contact found by the cylinder test when it is the nearest.
// The distance is taken along the pass's move in ellipsoid space, the same
// measure as the triangle contacts it is compared with.
void KeepCylinderContact(CollisionPacket* p, vector_type I, float t, human_being* other) {
    I = Div(I, p->eRadius);
    double distance = double(t) * double(Length(p->velocity));
    if (!p->foundCollision || distance < p->nearestDistance) {
        p->foundCollision = 1;
        p->nearestDistance = distance;
        // gHitPerson is null when the kept contact is the player.
        gHitPerson = other;
        p->intersectionPoint = I;
    }
}

void CheckObjects(CollisionPacket* p) {
    human_being* mover = p->collObject;
    // Movers of objectType 2 and HUD movers pass through objects and the player.
    if (mover && (mover->objectType == 2 || mover->HUD)) return;
    const float moverRadius = mover ? (mover->mdl ? mover->mdl->cradius : 0.0f) : gPlayerDimensions.x;
    // CollisionOfTwoCylinders works in world units, so the pass's move and base are scaled back by
    // the radii.
    const vector_type worldMove = Mul(p->velocity, p->eRadius);
    const vector_type worldBase = Mul(p->basePoint, p->eRadius);
    if (baseHuman) {
        // A private cursor: the per-frame update may be walking the list.
        for (human_being* h = baseHuman->next; h; h = h->next) {
            if (h == mover || h->objectType == 2 || h->HUD || !h->mdl) continue;
            const kvnmdl* m = h->mdl;
            if (m->cradius == 0.0f || m->parallelepipedShape) continue;
            vector_type centre{h->xpos + m->translatedSphereCenter.x, h->ypos + m->translatedSphereCenter.y,
                               h->zpos + m->translatedSphereCenter.z};
            vector_type I;
            float t = 0;
            // The mover's half height is its usable y radius, and the other object's is its
            // model's y radius.
            if (CollisionOfTwoCylinders(worldMove, worldBase, p->eRadius.y, moverRadius, centre, m->eRadius.y,
                                        m->cradius, &I, &t)) {
                gCollisionPoint = I;
                KeepCylinderContact(p, I, t, h);
            }
        }
    }
    // Only non-player movers test the player's cylinder, and only while player collisions are on.
    if (mover && gPlayerCollisions) {
        vector_type centre{playerPos.x, playerPos.y + gPlayerDimensions.y, playerPos.z};
        vector_type I;
        float t = 0;
        if (CollisionOfTwoCylinders(worldMove, worldBase, p->eRadius.y, moverRadius, centre, gPlayerDimensions.y,
                                    gPlayerDimensions.x, &I, &t))
            KeepCylinderContact(p, I, t, nullptr);
    }
}
}  // namespace

// Finds the smaller root strictly inside (0, maxR). For a=1, b=-3, c=2 the roots are 1 and 2: with
// maxR=1.5 the result is 1, and with maxR=1 neither root qualifies and 0 is returned.
int getLowestRoot(float a, float b, float c, float maxR, float* root) {
    if (a == 0.0f) return 0;  // not a quadratic: no sweep contact
    float determinant = b * b - 4.0f * a * c;
    if (determinant < 0.0f) return 0;
    float sqrtD = std::sqrt(determinant);
    float r1 = (-b - sqrtD) / (2 * a);
    float r2 = (-b + sqrtD) / (2 * a);
    if (r1 > r2) std::swap(r1, r2);
    if (r1 > 0 && r1 < maxR) {
        *root = r1;
        return 1;
    }
    if (r2 > 0 && r2 < maxR) {
        *root = r2;
        return 1;
    }
    return 0;
}

plane_type planeFromTrig(vector_type normal, vector_type point) {
    plane_type p{};
    p.a = normal.x;
    p.b = normal.y;
    p.c = normal.z;
    // With d = n·point, a point x lies on the plane when n·x equals d, so n·x - d is its signed
    // offset.
    p.d = vecmath::Dot(normal, point);
    return p;
}

// Drops the normal's dominant axis and solves hit = v1 + alpha(v2-v1) + beta(v3-v1) in the
// remaining two axes. Points on edges count as inside.
int point_in_face(vector_type* hit_point, vector_type* vert1, vector_type* vert2, vector_type* vert3,
                  vector_type* norm1) {
    const float ax = std::fabs(norm1->x), ay = std::fabs(norm1->y), az = std::fabs(norm1->z);
    // Dominant axis: ties between x and y go to y, ties with z go to z.
    int dominant;
    float dominantValue;
    if (az >= ax && az >= ay) {
        dominant = 2;
        dominantValue = norm1->z;
    } else if (ay >= ax) {
        dominant = 1;
        dominantValue = norm1->y;
    } else {
        dominant = 0;
        dominantValue = norm1->x;
    }
    auto coord = [](const vector_type* v, int axis) { return axis == 0 ? v->x : axis == 1 ? v->y : v->z; };
    static const int kKept[3][2] = {{2, 1}, {0, 2}, {1, 0}};
    int uAxis = kKept[dominant][0], vAxis = kKept[dominant][1];
    if (!(dominantValue > 0.0f)) std::swap(uAxis, vAxis);

    const float du0 = coord(hit_point, uAxis) - coord(vert1, uAxis);
    const float dv0 = coord(hit_point, vAxis) - coord(vert1, vAxis);
    const float du1 = coord(vert2, uAxis) - coord(vert1, uAxis);
    const float dv1 = coord(vert2, vAxis) - coord(vert1, vAxis);
    const float du2 = coord(vert3, uAxis) - coord(vert1, uAxis);
    const float dv2 = coord(vert3, vAxis) - coord(vert1, vAxis);
    float alpha, beta;
    // A near-zero du1 means alpha barely affects u, so beta is solved from u alone. For triangle
    // (0,0,0),(1,0,0),(0,1,0) with normal +z, u is y; the hit (0.25,0.25,0) gives beta=0.25 and
    // alpha=0.25, which is inside.
    if (du1 > -0.0001f && du1 < 0.0001f) {
        if (du2 == 0.0f || dv1 == 0.0f) return 0;  // degenerate in projection
        beta = du0 / du2;
        if (!(beta >= 0.0f && beta <= 1.0f)) return 0;
        alpha = (dv0 - beta * dv2) / dv1;
    } else {
        const float denom = dv2 * du1 - du2 * dv1;
        if (denom == 0.0f) return 0;
        beta = (dv0 * du1 - du0 * dv1) / denom;
        if (!(beta >= 0.0f && beta <= 1.0f)) return 0;
        alpha = (du0 - beta * du2) / du1;
    }
    return (alpha >= 0.0f && alpha + beta <= 1.0f) ? 1 : 0;
}

namespace {
// The sweep against one triangle given by its corners in world units.
void CheckTriangleCorners(CollisionPacket* p, const vector_type* corners) {
    // In ellipsoid space the mover is a sphere of radius 1, which is why the plane tests compare
    // against ±1.
    vector_type p1 = Div(corners[0], p->eRadius);
    vector_type p2 = Div(corners[1], p->eRadius);
    vector_type p3 = Div(corners[2], p->eRadius);
    vector_type normal = vecmath::NormalOfTrig(p1, p2, p3);
    plane_type plane = planeFromTrig(normal, p1);

    // Only triangles facing the move (isFrontFacingTo) stop it.
    if (!(vecmath::Dot(normal, p->normalizedVelocity) <= 0.0f)) return;

    const float signedDistance = vecmath::Dot(normal, p->basePoint) - plane.d;
    const float normalDotVelocity = vecmath::Dot(normal, p->velocity);
    float t0, t1;
    bool embedded = false;
    // A move parallel to the plane touches it for the whole move when it starts within 1 of the
    // plane. Otherwise it never touches it.
    if (normalDotVelocity == 0.0f) {
        if (std::fabs(signedDistance) >= 1.0f) return;  // parallel, outside the plane
        embedded = true;
        t0 = 0.0f;
        t1 = 1.0f;
    } else {
        // t0 and t1 are the move fractions at which the sphere's near and far sides reach the
        // plane. For a signed distance of 3 and n·v of -4 they are 1 and 0.5, so the sphere first
        // touches halfway through the move.
        t0 = (-1.0f - signedDistance) / normalDotVelocity;
        t1 = (1.0f - signedDistance) / normalDotVelocity;
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > 1.0f || t1 < 0.0f) return;
        t0 = std::fmin(std::fmax(t0, 0.0f), 1.0f);
        t1 = std::fmin(std::fmax(t1, 0.0f), 1.0f);
    }
    (void)t1;

    bool found = false;
    float t = 1.0f;
    vector_type contact{0, 0, 0};
    if (!embedded) {
        // The sphere's centre at t0 minus the normal is the sphere point that first meets the
        // plane.
        vector_type planePoint = Add(Sub(p->basePoint, normal), Scale(p->velocity, t0));
        if (point_in_face(&planePoint, &p1, &p2, &p3, &normal)) {
            found = true;
            t = t0;
            contact = planePoint;
        }
    }
    // Vertex and edge sweeps run only when the plane contact missed the face. Each root found
    // lowers t, so later sweeps accept only earlier contacts.
    if (!found) {
        const vector_type velocity = p->velocity;
        const vector_type base = p->basePoint;
        const float a = vecmath::Dot(velocity, velocity);
        float root;
        for (const vector_type& v : {p1, p2, p3}) {
            float b = 2.0f * vecmath::Dot(velocity, Sub(base, v));
            vector_type toBase = Sub(v, base);
            // Solves |base + t·velocity - v|² = 1, the time the unit sphere's surface reaches the
            // corner.
            float c = vecmath::Dot(toBase, toBase) - 1.0f;
            if (getLowestRoot(a, b, c, t, &root)) {
                t = root;
                found = true;
                contact = v;
            }
        }
        const vector_type edges[3][2] = {{p1, p2}, {p2, p3}, {p3, p1}};
        for (const auto& edge : edges) {
            vector_type e = Sub(edge[1], edge[0]);
            vector_type w = Sub(edge[0], base);
            float ee = vecmath::Dot(e, e);
            float ev = vecmath::Dot(e, velocity);
            float ew = vecmath::Dot(e, w);
            float ea = ee * -a + ev * ev;
            float eb = ee * (2.0f * vecmath::Dot(velocity, w)) - 2.0f * ev * ew;
            float ec = ee * (1.0f - vecmath::Dot(w, w)) + ew * ew;
            if (getLowestRoot(ea, eb, ec, t, &root)) {
                // f is where along the edge the contact lies. Outside [0,1] the contact would be
                // past an end, which the corner sweeps cover.
                float f = (ev * root - ew) / ee;
                if (f >= 0.0f && f <= 1.0f) {
                    t = root;
                    found = true;
                    contact = Add(edge[0], Scale(e, f));
                }
            }
        }
    }
    if (!found) return;
    // Contacts from every triangle and cylinder are compared by this ellipsoid-space distance, and
    // only a strictly nearer one replaces the kept contact.
    double distance = double(t) * double(Length(p->velocity));
    if (!p->foundCollision || distance < p->nearestDistance) {
        p->nearestDistance = distance;
        p->intersectionPoint = contact;
        p->foundCollision = 1;
    }
}

}  // namespace

void checkTriangle(CollisionPacket* colPackage, level_triangle* trig) {
    if (!trig->vertexPtrs[0] || !trig->vertexPtrs[1] || !trig->vertexPtrs[2]) return;
    const vector_type corners[3] = {trig->vertexPtrs[0]->pos, trig->vertexPtrs[1]->pos, trig->vertexPtrs[2]->pos};
    CheckTriangleCorners(colPackage, corners);
}

// The swept box is mapped back to world units and grown by the radii on each side. For a centre
// moving from x=1 to x=3 in ellipsoid space with radius 2, the box is 0 to 8.
void checkCollision(CollisionPacket* collisionPackage) {
    CollisionPacket* p = collisionPackage;
    if (baseLT.next) {
        // The swept box in world units, grown by the radii.
        const vector_type b = p->basePoint, e = Add(p->basePoint, p->velocity);
        vector_type lo{std::fmin(b.x, e.x), std::fmin(b.y, e.y), std::fmin(b.z, e.z)};
        vector_type hi{std::fmax(b.x, e.x), std::fmax(b.y, e.y), std::fmax(b.z, e.z)};
        lo = Sub(Mul(lo, p->eRadius), p->eRadius);
        hi = Add(Mul(hi, p->eRadius), p->eRadius);
        // Through the query index's copies of the corners when it can
        // answer (same triangles, same order), else through the records.
        static std::vector<const vector_type*> corners;
        if (QueryTriangleCornersInBox(lo, hi, &corners)) {
            for (const vector_type* c : corners) CheckTriangleCorners(p, c);
        } else {
            static std::vector<level_triangle*> candidates;
            CollectTrianglesInBox(lo, hi, &candidates);
            for (level_triangle* t : candidates) checkTriangle(p, t);
        }
    }
    // Objects are tested after triangles, so a cylinder contact replaces a triangle contact only
    // when it is strictly nearer.
    CheckObjects(p);
}

// pos and vel are in ellipsoid space. Returns the end point of this pass and of any slide passes
// after it.
vector_type collideWithWorld(vector_type pos, vector_type vel, CollisionPacket* collisionPackage) {
    CollisionPacket* p = collisionPackage;
    if (collisionRecursionDepth > gMaxCollisionRecursionDepth) return pos;

    p->velocity = vel;
    p->normalizedVelocity = Unit(vel);
    p->basePoint = pos;
    // Clearing the flag makes the first contact of this pass replace whatever nearestDistance an
    // earlier pass left behind.
    p->foundCollision = 0;
    checkCollision(p);
    if (!p->foundCollision) return Add(pos, vel);

    const vector_type destination = Add(pos, vel);
    // Stop just short of the contact; the contact point moves back the same way.
    vector_type v = Scale(Unit(vel), float(p->nearestDistance - double(kVeryCloseDistance)));
    const vector_type newBasePoint = Add(pos, v);
    p->intersectionPoint = Sub(p->intersectionPoint, Scale(Unit(v), kVeryCloseDistance));

    // The pass stops at the contact when sliding is off or during the gravity pass.
    if (!gDoCollisionSliding || gGravityCheck) return newBasePoint;

    const vector_type slideOrigin = p->intersectionPoint;
    // The slide plane passes through the contact point, with its normal pointing from the contact
    // towards the stopped centre. The destination is projected onto that plane, and the new move
    // runs from the contact to that projection.
    const vector_type slideNormal = Unit(Sub(newBasePoint, p->intersectionPoint));
    const float toPlane = vecmath::Dot(slideNormal, destination) - vecmath::Dot(slideNormal, slideOrigin);
    const vector_type newDestination = Sub(destination, Scale(slideNormal, toPlane));
    const vector_type newVelocity = Sub(newDestination, p->intersectionPoint);
    // A remaining slide shorter than kVeryCloseDistance ends the recursion at the stopped point.
    if (Length(newVelocity) < kVeryCloseDistance) return newBasePoint;
    ++collisionRecursionDepth;
    return collideWithWorld(newBasePoint, newVelocity, p);
}

// Runs the move with sliding, then the gravity move without sliding, both in ellipsoid space. It
// then writes the final centre back to playerPos, minus the centre height, or to the object's
// position, minus its model offset.
void collideAndSlide(human_being* hum, vector_type vel, vector_type gravity, CollisionPacket* collisionPackage) {
    CollisionPacket* p = collisionPackage;
    vector_type centre, radii;
    MoverShape(hum, &centre, &radii);
    p->eRadius = UsableRadii(radii);
    p->R3Position = centre;
    p->R3Velocity = vel;
    p->collObject = hum;

    // A move too large for single precision would leave a position that is
    // not a number; such a pass leaves the mover where it was.
    const vector_type position = Div(centre, p->eRadius);
    if (!IsFinite(position)) return;  // beyond what ellipsoid space can hold
    // Each call starts with a fresh pass budget.
    gMaxCollisionRecursionDepth = 5;
    collisionRecursionDepth = 0;
    // A velocity that is not finite after division becomes no move, and an end point that is not
    // finite falls back to the start.
    vector_type end = collideWithWorld(position, Finite(Div(vel, p->eRadius)), p);
    if (!IsFinite(end)) end = position;

    p->R3Position = Mul(end, p->eRadius);
    p->R3Velocity = gravity;
    collisionRecursionDepth = 0;
    gGravityCheck = 1;
    const vector_type afterMove = end;
    // The gravity pass starts where the slide ended and, on a non-finite result, falls back to
    // that point.
    end = collideWithWorld(end, Finite(Div(gravity, p->eRadius)), p);
    if (!IsFinite(end)) end = afterMove;
    gGravityCheck = 0;

    const vector_type newCentre = Mul(end, p->eRadius);
    if (!hum) {
        playerPos = vector_type{newCentre.x, newCentre.y - gPlayerDimensions.y, newCentre.z};
        return;
    }
    const vector_type offset = hum->mdl ? hum->mdl->translatedSphereCenter : vector_type{0, 0, 0};
    hum->xpos = newCentre.x - offset.x;
    hum->ypos = newCentre.y - offset.y;
    hum->zpos = newCentre.z - offset.z;
}

void SpaceGoThroughCollision(human_being* thePerson, vector_type move) {
    // The packet is value-initialized, so its flags and distances start at zero, and gravity is a
    // zero vector.
    CollisionPacket packet{};
    packet.specialMove = 0;
    collideAndSlide(thePerson, move, vector_type{0, 0, 0}, &packet);
}
