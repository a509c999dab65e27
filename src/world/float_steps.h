// The next float below or above a float, as std::nextafter towards -inf or
// +inf gives it (also for zeros, infinities and numbers that are not), in
// a few integer steps instead of a library call.
#pragma once

#include <cstdint>
#include <cstring>

inline float NextFloatDown(float x) {
    if (x != x || x == -__builtin_inff()) return x;
    if (x == 0.0f) return -__builtin_nextafterf(0.0f, 1.0f);  // the smallest negative
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits = x > 0.0f ? bits - 1 : bits + 1;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

inline float NextFloatUp(float x) { return -NextFloatDown(-x); }
