// The segment tests of the line queries as inline code, shared by the
// engine's segment functions (collide_linesegment_boundingbox,
// LineSegmentCollidesWithTriangle) and the query hierarchy, which runs them
// in its inner loops: one body, so both compute the same floats.
#pragma once

#include <cmath>

#include "KVE.h"
#include "world/vector_math_inline.h"

namespace segtest {

using vecmath::Cross;
using vecmath::Dot;
using vecmath::Sub;

inline int Outcode(const vector_type& lo, const vector_type& hi, const vector_type& p) {
    int code = 0;
    if (p.x > hi.x) code |= 1;
    if (p.x < lo.x) code |= 2;
    if (p.y > hi.y) code |= 4;
    if (p.y < lo.y) code |= 8;
    if (p.z > hi.z) code |= 32;
    if (p.z < lo.z) code |= 16;
    return code;
}

inline float Coord(const vector_type& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// Where the segment crosses the plane `axis` = value; true when the other two
// coordinates lie within the box there (bounds included).
inline bool FaceHit(const vector_type& lo, const vector_type& hi, const vector_type& p1, const vector_type& p2,
                    int axis, float value, vector_type* intercept) {
    const float span = Coord(p2, axis) - Coord(p1, axis);
    if (span == 0.0f) return false;
    const float f = (value - Coord(p1, axis)) / span;
    float pt[3];
    for (int i = 0; i < 3; ++i) {
        pt[i] = i == axis ? value : Coord(p1, i) + (Coord(p2, i) - Coord(p1, i)) * f;
        if (i != axis && !(pt[i] >= Coord(lo, i) && pt[i] <= Coord(hi, i))) return false;
    }
    *intercept = vector_type{pt[0], pt[1], pt[2]};
    return true;
}

// The segment p1-p2 against the box: an end inside it is the intercept;
// otherwise only the faces that p1 lies outside of can be where the segment
// enters.
inline int SegmentBox(const vector_type& lo, const vector_type& hi, const vector_type& p1, const vector_type& p2,
                      vector_type* intercept) {
    const int out1 = Outcode(lo, hi, p1);
    if (out1 == 0) {
        *intercept = p1;
        return 1;
    }
    const int out2 = Outcode(lo, hi, p2);
    if (out2 == 0) {
        *intercept = p2;
        return 1;
    }
    if (out1 & out2) return 0;
    if ((out1 & 1) && FaceHit(lo, hi, p1, p2, 0, hi.x, intercept)) return 1;
    if ((out1 & 2) && FaceHit(lo, hi, p1, p2, 0, lo.x, intercept)) return 1;
    if ((out1 & 4) && FaceHit(lo, hi, p1, p2, 1, hi.y, intercept)) return 1;
    if ((out1 & 8) && FaceHit(lo, hi, p1, p2, 1, lo.y, intercept)) return 1;
    if ((out1 & 32) && FaceHit(lo, hi, p1, p2, 2, hi.z, intercept)) return 1;
    if ((out1 & 16) && FaceHit(lo, hi, p1, p2, 2, lo.z, intercept)) return 1;
    return 0;
}

// What the segment-triangle test derives from the corners alone: the first
// corner, the two edges from it and their cross product.
struct TrianglePrep {
    vector_type p0, u, v, n;
};

inline TrianglePrep PrepareTriangle(const vector_type* corners) {
    TrianglePrep t;
    t.p0 = corners[0];
    t.u = Sub(corners[1], corners[0]);
    t.v = Sub(corners[2], corners[0]);
    t.n = Cross(t.u, t.v);
    return t;
}

// First half of the segment-triangle test: where the segment A-B (dir =
// B - A) crosses the triangle's plane. False when it is parallel to the
// plane (also when lying in it) or crosses it beyond an end.
inline bool PlaneCrossing(const TrianglePrep& t, const vector_type& A, const vector_type& dir, vector_type* point) {
    const vector_type w0 = Sub(A, t.p0);
    const float a = -Dot(t.n, w0);
    const float b = Dot(t.n, dir);
    if (std::fabs(b) < 0.000001f) return false;
    const float r = a / b;
    if (r < 0.0f || r > 1.0f) return false;
    *point = vector_type{A.x + r * dir.x, A.y + r * dir.y, A.z + r * dir.z};
    return true;
}

// Second half: 1 when the crossing lies in the triangle (edges included) or
// at the parallelogram's far corner, 2 when it lies in the parallelogram on
// the two edges but outside the triangle, 0 otherwise.
inline int PointInTriangle(const TrianglePrep& t, const vector_type& point) {
    const float uu = Dot(t.u, t.u), uv = Dot(t.u, t.v), vv = Dot(t.v, t.v);
    const vector_type w = Sub(point, t.p0);
    const float wu = Dot(w, t.u), wv = Dot(w, t.v);
    const float D = uv * uv - uu * vv;
    if (D == 0.0f) return 0;  // degenerate triangle
    const float s = (uv * wv - vv * wu) / D;
    const float tt = (uv * wu - uu * wv) / D;
    if (s < 0.0f || s > 1.0f || tt < 0.0f || tt > 1.0f) return 0;
    const float sum = s + tt;
    if (sum <= 1.0f || sum == 2.0f) return 1;
    return 2;
}

}  // namespace segtest
