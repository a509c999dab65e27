// Collision of movers with the world: the swept-ellipsoid collide-and-slide
// against the level triangles and the other movers' cylinders, the segment
// and box tests behind the "poke" family, the moving-sphere test used by
// falls and "spherecoll", and the fall steps of the per-frame update.
#pragma once

#include "KVE.h"

struct level_triangle;

// ---------------------------------------------------------------------------
// Ellipsoid collide-and-slide
// ---------------------------------------------------------------------------

// One collision query. Positions and moves of the current pass are in
// ellipsoid space (world coordinates divided by eRadius).
struct CollisionPacket {
    vector_type eRadius;             // radii of the mover's ellipsoid, world units
    vector_type R3Velocity;          // the move, world units
    vector_type R3Position;          // the ellipsoid's centre, world units
    vector_type velocity;            // move of the current pass, ellipsoid space
    vector_type normalizedVelocity;  // velocity made unit length
    vector_type basePoint;           // centre at the start of the pass
    int foundCollision;              // a contact was found in this pass
    double nearestDistance;          // distance travelled to the nearest contact
    vector_type intersectionPoint;   // nearest contact point, ellipsoid space
    human_being* collObject;         // the mover (null = the player)
    signed char specialMove;         // 1 from "go", 0 from SpaceGo; informative only
};

// Remaining moves shorter than this (ellipsoid units) are dropped; the mover
// also stops this far short of a contact.
constexpr float kVeryCloseDistance = 0.001f * 0.05f;

extern int gMaxCollisionRecursionDepth;  // 5; set on every collideAndSlide
extern int collisionRecursionDepth;      // slide passes made in the current chain
extern int gGravityCheck;                // 1 only during the gravity pass
extern vector_type gPlayerDimensions;    // player's ellipsoid radii (0.2, 0.6, 0.2)
extern int gPlayerCollisions;            // 0: objects pass through the player
extern vector_type gCollisionPoint;      // world point of the last object contact

// Moves the player (null hum) or an object by vel with sliding, then by
// gravity without sliding; writes the new position back.
void collideAndSlide(human_being* hum, vector_type vel, vector_type gravity, CollisionPacket* collisionPackage);
// One pass chain from pos by vel (ellipsoid space); returns the end point.
vector_type collideWithWorld(vector_type pos, vector_type vel, CollisionPacket* collisionPackage);
// Finds the nearest contact of the current pass (level triangles, objects, player).
void checkCollision(CollisionPacket* collisionPackage);
// Tests one level triangle and keeps its contact when it is the nearest.
void checkTriangle(CollisionPacket* colPackage, level_triangle* trig);
// Smallest root of a·x² + b·x + c strictly between 0 and maxR.
int getLowestRoot(float a, float b, float c, float maxR, float* root);
// Plane through point with the given normal (d = normal · point).
plane_type planeFromTrig(vector_type normal, vector_type point);
// Whether hit_point (on the triangle's plane) lies in the triangle, edges included.
int point_in_face(vector_type* hit_point, vector_type* vert1, vector_type* vert2, vector_type* vert3,
                  vector_type* norm1);

// ---------------------------------------------------------------------------
// Object cylinders and the moving-sphere test
// ---------------------------------------------------------------------------

extern float gPlayerBoundingSphereRadius;  // 0.6

// Two upright cylinders (half heights, radii); the first moves by v from c.
// On contact: 1, the contact point in *I and the move fraction in *t.
int CollisionOfTwoCylinders(vector_type v, vector_type c, float c1height, float c1radius, vector_type c2,
                            float c2height, float c2radius, vector_type* I, float* t);
// Moves the sphere of obj (null = the player) by dir against the level and
// the other objects. 1 on contact; the out-pointers may be null.
int StandardObjectCollision(human_being* obj, vector_type dir, vector_type* dirToColl,
                            vector_type* intersectionPoint, vector_type* newDirection);

// ---------------------------------------------------------------------------
// Segment and box tests
// ---------------------------------------------------------------------------

extern float vecDistance;  // running nearest distance of a segment query
extern int hitPerson;      // kind of the nearest segment hit: 0 none, 2 level or object, 3 player
extern int collType;       // 0 none, 1 level hit, 3 player hit
extern float s1, s2, s3;   // hit point of the last segment query
extern float oldS1, oldS2, oldS3;
extern vector_type gCollisionNormal;  // normal at the last segment or sphere contact
extern int gDoObjectPoke;             // 0: segment queries ignore objects and the player

// Overlap of two boxes, touching included.
int ix_box_box_aligned(vector_type min1, vector_type max1, vector_type min2, vector_type max2);
// Outcode of a point against a box: 1 x>max, 2 x<min, 4 y>max, 8 y<min, 32 z>max, 16 z<min.
int calc_outcode(vector_type bbox_min, vector_type bbox_max, vector_type pnt);
// Whether the segment p1-p2 meets the box; the entry point in *intercept.
int collide_linesegment_boundingbox(vector_type bbox_min, vector_type bbox_max, vector_type p1, vector_type p2,
                                    vector_type* intercept);
// Segment against the triangle of three points plane[0..2]: 0 miss, 1 inside
// the triangle, 2 inside the parallelogram it spans but outside the triangle.
// The point goes to *I, or to s1..s3 when I is null.
int LineSegmentCollidesWithTriangle(vector_type* plane, vector_type* lineA, vector_type* lineB, vector_type* I);
// Foot of the perpendicular from P on the segment; 0 when it lies off the segment.
int PointOnLinePerpendicularToPoint(vector_type* P, vector_type* LineStart, vector_type* LineEnd,
                                    vector_type* Intersection);
// Nearest level triangle on a-b closer than vecDistance; 1 when any was hit.
int CollideLineSegmentWorld(vector_type a, vector_type b, vector_type* intercept);
// The "poke" query from p towards w: 0 nothing, 1 the level, 2 an object or the player.
int StandardCollision(vector_type p, vector_type w);
// The same, with only the objects whose team is `team` (the player is not in a team).
int StandardTeamCollision(vector_type p, vector_type w, int team);
void DetectWallCollision(vector_type* scr, vector_type* dst);
void DetectPlayerCollision(vector_type p, vector_type w);

// ---------------------------------------------------------------------------
// Falling
// ---------------------------------------------------------------------------

extern float fall;           // player: > 0 while falling
extern long fallStartTime;   // player: game time the fall began (ms)
extern float jump;           // player's jump height; falls run only at 0

// One frame of an object's fall (nothing unless its fall is above 0).
void ObjectFallStep(human_being* h);
// One frame of the player's fall (only while fall > 0 and jump is 0).
void PlayerFallStep();

// ---------------------------------------------------------------------------
// Movement state of the instructions
// ---------------------------------------------------------------------------

extern int alwaysWalk;  // the player walks instead of running
