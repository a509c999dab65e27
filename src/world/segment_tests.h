// The segment tests of the line queries as inline code, shared by the
// engine's segment functions (collide_linesegment_boundingbox,
// LineSegmentCollidesWithTriangle) and the query hierarchy, which runs them
// in its inner loops: one body, so both compute the same floats.
#pragma once

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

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

// Four triangles side by side for the segment-triangle test, one coordinate
// of all four in a row: the three corners as they are (the test's fixed
// parts are worked out from them by the operations PrepareTriangle uses, so
// they hold the same floats). A lane without a triangle repeats another
// lane's corners.
struct alignas(16) TriangleBlock {
    float corner[3][3][4];  // [corner][axis][lane]
    uint32_t slot[4];       // the owner's number of each lane's triangle; kNoSlot when none

    static constexpr uint32_t kNoSlot = 0xffffffffu;

    void Set(int lane, const vector_type* corners, uint32_t number) {
        for (int c = 0; c < 3; ++c) {
            corner[c][0][lane] = corners[c].x;
            corner[c][1][lane] = corners[c].y;
            corner[c][2][lane] = corners[c].z;
        }
        slot[lane] = number;
    }
    vector_type Corner(int lane, int c) const {
        return vector_type{corner[c][0][lane], corner[c][1][lane], corner[c][2][lane]};
    }
};

// The segment A-B (dir = B - A) against the four triangles of a block: bit i
// set when PlaneCrossing and PointInTriangle would report a hit (1) on lane
// i, and point[k][i] the crossing PlaneCrossing gives there (on the lanes
// hit). The same operations in the same order as the one-triangle test, four
// lanes at a time, so the same floats and the same answers.
inline int BlockHits(const TriangleBlock& b, const vector_type& A, const vector_type& dir, float point[3][4]) {
    // x·x' + y·y' + z·z', added in the order Dot adds them
    const auto dot = [](__m128 ax, __m128 ay, __m128 az, __m128 bx, __m128 by, __m128 bz) {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, bx), _mm_mul_ps(ay, by)), _mm_mul_ps(az, bz));
    };
    const __m128 ax = _mm_set1_ps(A.x), ay = _mm_set1_ps(A.y), az = _mm_set1_ps(A.z);
    const __m128 dx = _mm_set1_ps(dir.x), dy = _mm_set1_ps(dir.y), dz = _mm_set1_ps(dir.z);
    const __m128 p0x = _mm_load_ps(b.corner[0][0]), p0y = _mm_load_ps(b.corner[0][1]),
                 p0z = _mm_load_ps(b.corner[0][2]);
    // u = p1 - p0, v = p2 - p0, as PrepareTriangle computes them
    const __m128 ux = _mm_sub_ps(_mm_load_ps(b.corner[1][0]), p0x), uy = _mm_sub_ps(_mm_load_ps(b.corner[1][1]), p0y),
                 uz = _mm_sub_ps(_mm_load_ps(b.corner[1][2]), p0z);
    const __m128 vx = _mm_sub_ps(_mm_load_ps(b.corner[2][0]), p0x), vy = _mm_sub_ps(_mm_load_ps(b.corner[2][1]), p0y),
                 vz = _mm_sub_ps(_mm_load_ps(b.corner[2][2]), p0z);
    // n = u × v, as Cross computes it
    const __m128 nx = _mm_sub_ps(_mm_mul_ps(uy, vz), _mm_mul_ps(uz, vy));
    const __m128 ny = _mm_sub_ps(_mm_mul_ps(uz, vx), _mm_mul_ps(ux, vz));
    const __m128 nz = _mm_sub_ps(_mm_mul_ps(ux, vy), _mm_mul_ps(uy, vx));
    // a = -(n · (A - p0)), bb = n · dir
    const __m128 w0x = _mm_sub_ps(ax, p0x), w0y = _mm_sub_ps(ay, p0y), w0z = _mm_sub_ps(az, p0z);
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 a = _mm_xor_ps(dot(nx, ny, nz, w0x, w0y, w0z), sign);
    const __m128 bb = dot(nx, ny, nz, dx, dy, dz);
    // Kept: |bb| not below 0.000001, 0 <= r <= 1 (a lane with r not a number
    // is kept, as the one-triangle test keeps it).
    __m128 keep = _mm_cmpnlt_ps(_mm_andnot_ps(sign, bb), _mm_set1_ps(0.000001f));
    if (!_mm_movemask_ps(keep)) return 0;
    const __m128 r = _mm_div_ps(a, bb);
    keep = _mm_and_ps(keep, _mm_and_ps(_mm_cmpnlt_ps(r, _mm_setzero_ps()), _mm_cmpngt_ps(r, _mm_set1_ps(1.0f))));
    if (!_mm_movemask_ps(keep)) return 0;
    const __m128 px = _mm_add_ps(ax, _mm_mul_ps(r, dx)), py = _mm_add_ps(ay, _mm_mul_ps(r, dy)),
                 pz = _mm_add_ps(az, _mm_mul_ps(r, dz));
    _mm_storeu_ps(point[0], px);
    _mm_storeu_ps(point[1], py);
    _mm_storeu_ps(point[2], pz);
    const __m128 wx = _mm_sub_ps(px, p0x), wy = _mm_sub_ps(py, p0y), wz = _mm_sub_ps(pz, p0z);
    const __m128 wu = dot(wx, wy, wz, ux, uy, uz), wv = dot(wx, wy, wz, vx, vy, vz);
    const __m128 uu = dot(ux, uy, uz, ux, uy, uz), uv = dot(ux, uy, uz, vx, vy, vz), vv = dot(vx, vy, vz, vx, vy, vz);
    const __m128 D = _mm_sub_ps(_mm_mul_ps(uv, uv), _mm_mul_ps(uu, vv));
    keep = _mm_and_ps(keep, _mm_cmpneq_ps(D, _mm_setzero_ps()));
    const __m128 s = _mm_div_ps(_mm_sub_ps(_mm_mul_ps(uv, wv), _mm_mul_ps(vv, wu)), D);
    const __m128 t = _mm_div_ps(_mm_sub_ps(_mm_mul_ps(uv, wu), _mm_mul_ps(uu, wv)), D);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    keep = _mm_and_ps(keep, _mm_and_ps(_mm_cmpnlt_ps(s, zero), _mm_cmpngt_ps(s, one)));
    keep = _mm_and_ps(keep, _mm_and_ps(_mm_cmpnlt_ps(t, zero), _mm_cmpngt_ps(t, one)));
    const __m128 sum = _mm_add_ps(s, t);
    keep = _mm_and_ps(keep, _mm_or_ps(_mm_cmple_ps(sum, one), _mm_cmpeq_ps(sum, _mm_set1_ps(2.0f))));
    return _mm_movemask_ps(keep);
}

}  // namespace segtest
