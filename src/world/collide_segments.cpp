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
#include "world/segment_tests.h"

// Running nearest hit distance for segment queries. CollideLineSegmentWorld and
// DetectPlayerCollision only replace a hit when it is strictly nearer than this value, and
// SegmentQuery resets it to 65535 at its start and restores the caller's value at its end.
float vecDistance = 65535.0f;
// Kind of the nearest hit so far: 0 for none, 2 for the level or an object, 3 for the player's
// box. collType records 1 for a level hit and 3 for a player hit.
int hitPerson = 0;
int collType = 0;
// s1..s3 hold the reported hit point. oldS1..oldS3 hold the nearest candidate found during a
// query, and SegmentQuery copies them into s1..s3 only when something was hit.
float s1 = 0, s2 = 0, s3 = 0;
float oldS1 = 0, oldS2 = 0, oldS3 = 0;
vector_type gCollisionNormal = {0, 0, 0};
// When zero, SegmentQuery tests the level only, with no player box and no object boxes.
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
// Registers ResetSegmentState so the globals above return to their starting values.
KVE_ResetRegistration gResetSegments(ResetSegmentState);

using segtest::Sub;

// Which objects a segment query may hit.
struct ObjectFilter {
    bool byTeam = false;
    int team = 0;
};

// Tests the level first, then the player's box (unless filtering by team), then each object's box,
// keeping whichever is nearest. Returns 0 for no hit, 1 when the nearest is the level, and 2 for
// the player or an object; gHitPerson is set to the object, or to null for the player.
int SegmentQuery(vector_type p, vector_type w, const ObjectFilter& filter) {
    // The caller's running distance is saved so this query can start from 65535 and still hand the
    // old value back.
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
                // A set gPokeObject narrows the query to that one object.
                if (gPokeObject && h != gPokeObject) continue;
                if (editMode == 4 && (h->objectType == 2 || h == gHumanScriptTarget)) continue;
                if (h->HUD || !h->mdl || h->mdl->parallelepipedShape) continue;
                if (filter.byTeam && h->team != filter.team) continue;
                vector_type intercept;
                if (!collide_linesegment_boundingbox(h->mdl->newBoxMin, h->mdl->newBoxMax, p, w, &intercept))
                    continue;
                const float d = vectorDistance(p, intercept);
                // The strict comparison means that, among equally near boxes, the first in list
                // order wins.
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
    // hitPerson is 2 with no object recorded, so the nearest hit was a level triangle.
    if (!hitObject) return 1;
    gHitPerson = hitObject;
    return 2;
}
}  // namespace

// Boxes that only touch count as overlapping, because each comparison is strict. For example, x
// ranges [0,1] and [1,2] give a result of 1.
int ix_box_box_aligned(vector_type min1, vector_type max1, vector_type min2, vector_type max2) {
    if (min1.x > max2.x || max1.x < min2.x) return 0;
    if (min1.y > max2.y || max1.y < min2.y) return 0;
    if (min1.z > max2.z || max1.z < min2.z) return 0;
    return 1;
}

int calc_outcode(vector_type bbox_min, vector_type bbox_max, vector_type pnt) {
    return segtest::Outcode(bbox_min, bbox_max, pnt);
}

int collide_linesegment_boundingbox(vector_type bbox_min, vector_type bbox_max, vector_type p1, vector_type p2,
                                    vector_type* intercept) {
    return segtest::SegmentBox(bbox_min, bbox_max, p1, p2, intercept);
}

int LineSegmentCollidesWithTriangle(vector_type* plane, vector_type* lineA, vector_type* lineB, vector_type* I) {
    const segtest::TrianglePrep t = segtest::PrepareTriangle(plane);
    vector_type point;
    if (!segtest::PlaneCrossing(t, *lineA, Sub(*lineB, *lineA), &point)) return 0;
    if (I) {
        *I = point;
    } else {
        s1 = point.x;
        s2 = point.y;
        s3 = point.z;
    }
    return segtest::PointInTriangle(t, point);
}

// U is the projection of P onto the edge as a fraction of its length. For the line
// (0,0,0)-(2,0,0), P=(1,5,0) gives U=0.5 and a foot of (1,0,0), while P=(3,1,0) gives U=1.5, which
// is rejected.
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

// Returns 1 when any triangle is crossed, even one beyond vecDistance. The intercept and
// gCollisionNormal change only for hits nearer than the current vecDistance, so callers set
// vecDistance first.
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
    // In edit mode 4 the query index is tried first. When it cannot answer, the candidates on the
    // segment are tested; otherwise every triangle in the list is tested.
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
    // vecDistance falls only when a hit was nearer, so an unchanged value means nothing new should
    // be reported.
    if (!(vecDistance < before)) return;  // every hit lay beyond the running nearest
    hitPerson = 2;
    s1 = oldS1 = point.x;
    s2 = oldS2 = point.y;
    s3 = oldS3 = point.z;
    collType = 1;
}

// Active only in edit mode 4 with a selected human and player collisions on. The box is rebuilt
// before each test, and each face is tested against the segment.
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

// An empty filter lets the query hit the player's box and objects of every team.
int StandardCollision(vector_type p, vector_type w) { return SegmentQuery(p, w, ObjectFilter{}); }

// A team filter skips the player's box and every object of another team.
int StandardTeamCollision(vector_type p, vector_type w, int team) {
    ObjectFilter filter;
    filter.byTeam = true;
    filter.team = team;
    return SegmentQuery(p, w, filter);
}
