// The vector helpers as inline code: KVE_Vectors.cpp defines the engine's
// helpers through these, and the collision tests' inner loops call them
// directly, so both compute the same floats.
#pragma once

#include <cmath>

#include "KVE.h"

namespace vecmath {

inline vector_type Sub(const vector_type& a, const vector_type& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

inline vector_type Cross(const vector_type& a, const vector_type& b) {
    return vector_type{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float Dot(const vector_type& a, const vector_type& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A zero vector stays zero.
inline void Normalize(vector_type* v) {
    float len = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    if (len == 0.0f) len = 1.0f;
    v->x /= len;
    v->y /= len;
    v->z /= len;
}

inline float Distance(const vector_type& a, const vector_type& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

inline vector_type NormalOfTrig(const vector_type& a, const vector_type& b, const vector_type& c) {
    vector_type n = Cross(Sub(b, a), Sub(c, a));
    vecmath::Normalize(&n);
    return n;
}

}  // namespace vecmath
