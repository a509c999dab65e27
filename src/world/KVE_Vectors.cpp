// Vector and angle helpers used by movement, collision, models and particles.
#include <cmath>

#include "KVE.h"
#include "world/vector_math_inline.h"

void vector_Set(vector_type* v, float x, float y, float z) {
    v->x = x;
    v->y = y;
    v->z = z;
}

vector_type fastVector_Set(float x, float y, float z) { return vector_type{x, y, z}; }

vector_type CrossProduct(vector_type a, vector_type b) { return vecmath::Cross(a, b); }

float DotProduct(vector_type a, vector_type b) { return vecmath::Dot(a, b); }

void Normalize(vector_type* v) { vecmath::Normalize(v); }

float vectorDistance(vector_type a, vector_type b) { return vecmath::Distance(a, b); }

float squareOf(float f) { return f * f; }

vector_type GetNormalOfTrig(vector_type a, vector_type b, vector_type c) { return vecmath::NormalOfTrig(a, b, c); }

// Brings an angle in degrees into [-180, 180] by whole turns, e.g. 370 becomes 10 and -190 becomes
// 170; exactly 180 and -180 stay as they are, and NaN or infinity comes back unchanged.
float GetCorrectDegree(float angle) {
    // Guard against values that no number of turns brings into range.
    if (!std::isfinite(angle)) return angle;
    // Beyond a million the loops below would need very many turns, and once float spacing passes
    // 360 a subtraction changes nothing, so fmod removes the whole turns first.
    if (angle > 1.0e6f || angle < -1.0e6f) angle = std::fmod(angle, 360.0f);
    while (angle > 180.0f) angle -= 360.0f;
    while (angle < -180.0f) angle += 360.0f;
    return angle;
}

// Rotates pt about center by degrees about x, then y, then z, in that order. Each step takes the
// point's angle in that plane, shifts it and rebuilds both coordinates from the radius. For
// example, zang 90 takes (1,0,0) to (0,1,0), and yang 90 takes it to (0,0,-1).
vector_type RotateVector(vector_type pt, vector_type center, float xang, float yang, float zang) {
    if (pt.x == center.x && pt.y == center.y && pt.z == center.z) return pt;
    const double kPi = 3.14159265358979323846;
    double x = pt.x - center.x, y = pt.y - center.y, z = pt.z - center.z;
    if (xang != 0.0f) {  // about x, in the (y, z) plane
        double r = std::sqrt(y * y + z * z);
        if (r != 0.0) {
            double phi = std::asin(y / r);
            // asin only yields -90 to 90 degrees, so a negative second coordinate puts the point
            // in the other half and the angle is mirrored to pi - phi.
            if (z < 0) phi = kPi - phi;
            double theta = phi - xang * kPi / 180.0;
            y = r * std::sin(theta);
            z = r * std::cos(theta);
        }
    }
    if (yang != 0.0f) {  // about y, in the (x, z) plane
        double r = std::sqrt(x * x + z * z);
        if (r != 0.0) {
            double phi = std::asin(z / r);
            if (x < 0) phi = kPi - phi;
            double theta = phi - yang * kPi / 180.0;
            x = r * std::cos(theta);
            z = r * std::sin(theta);
        }
    }
    if (zang != 0.0f) {  // about z, in the (x, y) plane
        double r = std::sqrt(x * x + y * y);
        if (r != 0.0) {
            double phi = std::asin(y / r);
            if (x < 0) phi = kPi - phi;
            double theta = phi + zang * kPi / 180.0;
            x = r * std::cos(theta);
            y = r * std::sin(theta);
        }
    }
    return vector_type{static_cast<float>(center.x + x), static_cast<float>(center.y + y),
                       static_cast<float>(center.z + z)};
}

// Positive angles turn by the right-hand rule about axis. For example, axis (0,0,1) at 90 degrees
// takes (1,0,0) to (0,1,0).
vector_type RotateVectorArbitrary(vector_type pt, vector_type center, vector_type axis, float angle) {
    // Rodrigues' rotation of (pt - center) about the unit axis.
    Normalize(&axis);
    // An axis with no direction leaves the point where it is.
    if (axis.x == 0 && axis.y == 0 && axis.z == 0) return pt;
    double a = angle * 3.14159265358979323846 / 180.0;
    double c = std::cos(a), s = std::sin(a);
    double vx = pt.x - center.x, vy = pt.y - center.y, vz = pt.z - center.z;
    double kx = axis.x, ky = axis.y, kz = axis.z;
    double dot = kx * vx + ky * vy + kz * vz;
    double cx = ky * vz - kz * vy, cy = kz * vx - kx * vz, cz = kx * vy - ky * vx;
    double rx = vx * c + cx * s + kx * dot * (1 - c);
    double ry = vy * c + cy * s + ky * dot * (1 - c);
    double rz = vz * c + cz * s + kz * dot * (1 - c);
    return vector_type{static_cast<float>(center.x + rx), static_cast<float>(center.y + ry),
                       static_cast<float>(center.z + rz)};
}
