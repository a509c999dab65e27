// Segment and box tests: box overlap, point outcodes, segment against box and
// triangle, the nearest level triangle on a segment, and the "poke" query
// against the level, the player's box and the objects' boxes.
#include <cmath>
#include <vector>

#include "models/KVE_Models.h"
#include "world/KVE_Collision.h"
#include "world/KVE_Culling.h"
#include "world/KVE_Mesh.h"
#include "world/KVE_Objects.h"
#include "world/query_bvh.h"

float vecDistance = 65535.0f;
int hitPerson = 0;
int collType = 0;
float s1 = 0, s2 = 0, s3 = 0;
float oldS1 = 0, oldS2 = 0, oldS3 = 0;
vector_type gCollisionNormal = {0, 0, 0};
int gDoObjectPoke = 1;

namespace {
void ResetSegmentState() {
    vecDistance = 65535.0f;
    hitPerson = 0;
    collType = 0;
    s1 = s2 = s3 = 0;
    oldS1 = oldS2 = oldS3 = 0;
    gCollisionNormal = vector_type{0, 0, 0};
    gDoObjectPoke = 1;
}
KVE_ResetRegistration gResetSegments(ResetSegmentState);

vector_type Sub(vector_type a, vector_type b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// The same arithmetic as CrossProduct and DotProduct, in this file so that
// the segment-triangle test, the innermost step of every segment query,
// needs no calls.
inline vector_type Cross(vector_type a, vector_type b) {
    return vector_type{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Dot(vector_type a, vector_type b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Which objects a segment query may hit.
struct ObjectFilter {
    bool byTeam = false;
    int team = 0;
};

bool InRange(float v, float lo, float hi) { return v >= lo && v <= hi; }

// Where the segment crosses the plane `axis` = value; true when the other two
// coordinates lie within the box there.
bool FaceHit(vector_type bmin, vector_type bmax, vector_type p1, vector_type p2, int axis, float value,
             vector_type* intercept) {
    const float a1[3] = {p1.x, p1.y, p1.z};
    const float a2[3] = {p2.x, p2.y, p2.z};
    const float lo[3] = {bmin.x, bmin.y, bmin.z};
    const float hi[3] = {bmax.x, bmax.y, bmax.z};
    const float span = a2[axis] - a1[axis];
    if (span == 0.0f) return false;
    const float f = (value - a1[axis]) / span;
    float pt[3];
    for (int i = 0; i < 3; ++i) pt[i] = i == axis ? value : a1[i] + (a2[i] - a1[i]) * f;
    for (int i = 0; i < 3; ++i)
        if (i != axis && !InRange(pt[i], lo[i], hi[i])) return false;
    *intercept = vector_type{pt[0], pt[1], pt[2]};
    return true;
}

int SegmentQuery(vector_type p, vector_type w, const ObjectFilter& filter) {
    const float savedDistance = vecDistance;
    vecDistance = 65535.0f;
    hitPerson = 0;
    collType = 0;
    human_being* hitObject = nullptr;

    DetectWallCollision(&p, &w);

    if (gDoObjectPoke) {
        if (!filter.byTeam) DetectPlayerCollision(p, w);
        if (baseHuman) {
            for (human_being* h = baseHuman->next; h; h = h->next) {
                if (gPokeObject && h != gPokeObject) continue;
                if (editMode == 4 && (h->objectType == 2 || h == gHumanScriptTarget)) continue;
                if (h->HUD || !h->mdl || h->mdl->parallelepipedShape) continue;
                if (filter.byTeam && h->team != filter.team) continue;
                vector_type intercept;
                if (!collide_linesegment_boundingbox(h->mdl->newBoxMin, h->mdl->newBoxMax, p, w, &intercept))
                    continue;
                const float d = vectorDistance(p, intercept);
                if (d < vecDistance) {
                    hitPerson = 2;
                    vecDistance = d;
                    oldS1 = intercept.x;
                    oldS2 = intercept.y;
                    oldS3 = intercept.z;
                    hitObject = h;
                }
            }
        }
    }

    vecDistance = savedDistance;
    if (hitPerson == 0) return 0;
    s1 = oldS1;
    s2 = oldS2;
    s3 = oldS3;
    // hitPerson names the kind of the nearest hit: the player (3), or the
    // level or an object (2). An object hit nearer than the player's box
    // replaces it, so the player is reported only when it is the nearest.
    if (hitPerson == 3) {
        gHitPerson = nullptr;
        return 2;
    }
    if (!hitObject) return 1;
    gHitPerson = hitObject;
    return 2;
}
}  // namespace

int ix_box_box_aligned(vector_type min1, vector_type max1, vector_type min2, vector_type max2) {
    if (min1.x > max2.x || max1.x < min2.x) return 0;
    if (min1.y > max2.y || max1.y < min2.y) return 0;
    if (min1.z > max2.z || max1.z < min2.z) return 0;
    return 1;
}

int calc_outcode(vector_type bbox_min, vector_type bbox_max, vector_type pnt) {
    int code = 0;
    if (pnt.x > bbox_max.x) code |= 1;
    if (pnt.x < bbox_min.x) code |= 2;
    if (pnt.y > bbox_max.y) code |= 4;
    if (pnt.y < bbox_min.y) code |= 8;
    if (pnt.z > bbox_max.z) code |= 32;
    if (pnt.z < bbox_min.z) code |= 16;
    return code;
}

int collide_linesegment_boundingbox(vector_type bbox_min, vector_type bbox_max, vector_type p1, vector_type p2,
                                    vector_type* intercept) {
    const int out1 = calc_outcode(bbox_min, bbox_max, p1);
    if (out1 == 0) {
        *intercept = p1;
        return 1;
    }
    const int out2 = calc_outcode(bbox_min, bbox_max, p2);
    if (out2 == 0) {
        *intercept = p2;
        return 1;
    }
    if (out1 & out2) return 0;
    // Only the faces that p1 lies outside of can be where the segment enters.
    if ((out1 & 1) && FaceHit(bbox_min, bbox_max, p1, p2, 0, bbox_max.x, intercept)) return 1;
    if ((out1 & 2) && FaceHit(bbox_min, bbox_max, p1, p2, 0, bbox_min.x, intercept)) return 1;
    if ((out1 & 4) && FaceHit(bbox_min, bbox_max, p1, p2, 1, bbox_max.y, intercept)) return 1;
    if ((out1 & 8) && FaceHit(bbox_min, bbox_max, p1, p2, 1, bbox_min.y, intercept)) return 1;
    if ((out1 & 32) && FaceHit(bbox_min, bbox_max, p1, p2, 2, bbox_max.z, intercept)) return 1;
    if ((out1 & 16) && FaceHit(bbox_min, bbox_max, p1, p2, 2, bbox_min.z, intercept)) return 1;
    return 0;
}

int LineSegmentCollidesWithTriangle(vector_type* plane, vector_type* lineA, vector_type* lineB, vector_type* I) {
    const vector_type u = Sub(plane[1], plane[0]);
    const vector_type v = Sub(plane[2], plane[0]);
    const vector_type n = Cross(u, v);
    const vector_type dir = Sub(*lineB, *lineA);
    const vector_type w0 = Sub(*lineA, plane[0]);
    const float a = -Dot(n, w0);
    const float b = Dot(n, dir);
    if (std::fabs(b) < 0.000001f) return 0;  // parallel, or lying in the plane
    const float r = a / b;
    if (r < 0.0f || r > 1.0f) return 0;
    const vector_type point{lineA->x + r * dir.x, lineA->y + r * dir.y, lineA->z + r * dir.z};
    if (I) {
        *I = point;
    } else {
        s1 = point.x;
        s2 = point.y;
        s3 = point.z;
    }
    const float uu = Dot(u, u), uv = Dot(u, v), vv = Dot(v, v);
    const vector_type w = Sub(point, plane[0]);
    const float wu = Dot(w, u), wv = Dot(w, v);
    const float D = uv * uv - uu * vv;
    if (D == 0.0f) return 0;  // degenerate triangle
    const float s = (uv * wv - vv * wu) / D;
    const float t = (uv * wu - uu * wv) / D;
    if (s < 0.0f || s > 1.0f || t < 0.0f || t > 1.0f) return 0;
    const float sum = s + t;
    if (sum <= 1.0f || sum == 2.0f) return 1;
    return 2;
}

int PointOnLinePerpendicularToPoint(vector_type* P, vector_type* LineStart, vector_type* LineEnd,
                                    vector_type* Intersection) {
    const vector_type e = Sub(*LineEnd, *LineStart);
    const float lengthSquared = DotProduct(e, e);
    if (lengthSquared == 0.0f) return 0;  // a zero-length edge has no foot
    const float U = DotProduct(Sub(*P, *LineStart), e) / lengthSquared;
    if (U < 0.0f || U > 1.0f) return 0;
    *Intersection = vector_type{LineStart->x + U * e.x, LineStart->y + U * e.y, LineStart->z + U * e.z};
    return 1;
}

int CollideLineSegmentWorld(vector_type a, vector_type b, vector_type* intercept) {
    if (!baseLT.next) return 0;
    int hit = 0;
    auto test = [&](level_triangle* t) {
        if (!t->vertexPtrs[0] || !t->vertexPtrs[1] || !t->vertexPtrs[2]) return;
        vector_type point;
        if (LineSegmentCollidesWithTriangle(TriangleCollPlane(t), &a, &b, &point) != 1) return;
        hit = 1;
        const float d = vectorDistance(a, point);
        if (d < vecDistance) {
            vecDistance = d;
            gCollisionNormal = t->normal;
            *intercept = point;
        }
    };
    if (editMode == 4) {
        // Through the query index: only whether anything was hit and the
        // nearest hit (the first in list order among equally near ones)
        // matter.
        SegmentLevelHit found;
        if (NearestLevelHitOnSegment(a, b, &found)) {
            if (found.nearest && found.distance < vecDistance) {
                vecDistance = found.distance;
                gCollisionNormal = found.normal;
                *intercept = found.point;
            }
            return found.any ? 1 : 0;
        }
        static std::vector<level_triangle*> candidates;
        CollectTrianglesOnSegment(a, b, &candidates);
        for (level_triangle* t : candidates) test(t);
    } else {
        for (level_triangle* t = baseLT.next; t; t = t->next) test(t);
    }
    return hit;
}

void DetectWallCollision(vector_type* scr, vector_type* dst) {
    const float before = vecDistance;
    vector_type point{0, 0, 0};
    if (!CollideLineSegmentWorld(*scr, *dst, &point)) return;
    if (!(vecDistance < before)) return;  // every hit lay beyond the running nearest
    hitPerson = 2;
    s1 = oldS1 = point.x;
    s2 = oldS2 = point.y;
    s3 = oldS3 = point.z;
    collType = 1;
}

void DetectPlayerCollision(vector_type p, vector_type w) {
    if (editMode != 4 || !selHuman || !gPlayerCollisions) return;
    GeneratePlayerBox();
    bool hit = false;
    vector_type nearest{0, 0, 0};
    for (auto& face : playerBox) {
        vector_type point;
        if (!LineSegmentCollidesWithTriangle(face, &p, &w, &point)) continue;
        const float d = vectorDistance(p, point);
        if (d < vecDistance) {
            hitPerson = 3;
            vecDistance = d;
            oldS1 = point.x;
            oldS2 = point.y;
            oldS3 = point.z;
            nearest = point;
            hit = true;
        }
    }
    if (hit) {
        s1 = nearest.x;
        s2 = nearest.y;
        s3 = nearest.z;
        collType = 3;
    }
}

int StandardCollision(vector_type p, vector_type w) { return SegmentQuery(p, w, ObjectFilter{}); }

int StandardTeamCollision(vector_type p, vector_type w, int team) {
    ObjectFilter filter;
    filter.byTeam = true;
    filter.team = team;
    return SegmentQuery(p, w, filter);
}
