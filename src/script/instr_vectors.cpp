// Vector instructions on the float registers and the screen projection:
// dir, dist, dirToAngles, bounce, collnormal, 3Dto2D.
#include <cmath>

#include "script/KVE_Scripts.h"
#include "script/instr_vector_registers.h"
#include "shell/KVE_Frame.h"
#include "world/KVE_Collision.h"

namespace {
// Converts the radians of std::asin and std::acos into the degrees that dirToAngles writes.
constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

// A missing or unreadable number leaves register 1; callers limit the result to the bank before
// writing.
int ReadRegisterNumber(const char* parms) {
    int n = 1;
    KVE_ScanInt(parms, &n);
    return n;
}
}  // namespace

// Reads point a from f1..f3 and point b from f4..f6, and writes the unit direction from a to b.
void kveinstr_dir(char* parms, char* buffer) {
    const vector_type a = KVE_FloatsAt(1), b = KVE_FloatsAt(4);
    vector_type d{b.x - a.x, b.y - a.y, b.z - a.z};
    Normalize(&d);  // equal points give the zero vector
    KVE_WriteFloats(ReadRegisterNumber(parms), d);
    KVE_AppendResult(buffer, " // %f,%f,%f", d.x, d.y, d.z);
}

void kveinstr_dist(char* parms, char* buffer) {
    const float d = vectorDistance(KVE_FloatsAt(1), KVE_FloatsAt(4));
    // A run of one lets n be anything from 1 to 16.
    const int n = KVE_RegisterRun(ReadRegisterNumber(parms), 1);
    gScriptVars.floats[n - 1] = d;
    KVE_AppendResult(buffer, " // %f", d);
}

// The first number picks the vector's first register and the second picks where pitch, heading and
// 0 go. For example, v=(1,0,1) gives h=√2, pitch 0 and heading 45.
void kveinstr_dirToAngles(char* parms, char* buffer) {
    int a = 1, b = 1;
    KVE_ScanTwoInts(parms, &a, &b);
    const vector_type v = KVE_FloatsAt(KVE_RegisterRun(a, 3));
    const double h = std::sqrt(double(v.x) * v.x + double(v.z) * v.z);
    const double length = std::sqrt(double(v.y) * v.y + h * h);
    // A zero vector (or a straight up or down one for the heading) has no
    // angle: it reads as 0 rather than as a division by zero.
    double pitch = 0.0, heading = 0.0;
    // The clamp keeps rounding from pushing the ratio past ±1, where asin has no value; an upward
    // y gives a negative pitch.
    if (length > 0.0) pitch = -std::asin(std::fmax(-1.0, std::fmin(1.0, v.y / length))) * kRadToDeg;
    if (h > 0.0) {
        heading = std::acos(std::fmax(-1.0, std::fmin(1.0, v.z / h))) * kRadToDeg;
        if (v.x < 0.0f) heading = -heading;
    }
    const vector_type angles{float(pitch), float(heading), 0.0f};
    KVE_WriteFloats(b, angles);
    KVE_AppendResult(buffer, " // %f,%f,%f", angles.x, angles.y, angles.z);
}

void kveinstr_bounce(char* parms, char* buffer) {
    vector_type a = KVE_FloatsAt(1), m = KVE_FloatsAt(4);
    Normalize(&a);
    Normalize(&m);
    // Reflects a about m as a − 2(a·m)m: a=(1,−1,0) and m=(0,1,0) give about (0.707,0.707,0).
    const float k = -2.0f * DotProduct(a, m);
    const vector_type r{a.x + k * m.x, a.y + k * m.y, a.z + k * m.z};
    KVE_WriteFloats(ReadRegisterNumber(parms), r);
    KVE_AppendResult(buffer, " // %f,%f,%f", r.x, r.y, r.z);
}

void kveinstr_collnormal(char* parms, char* buffer) {
    KVE_WriteFloats(ReadRegisterNumber(parms), gCollisionNormal);
    KVE_AppendResult(buffer, " // %f,%f,%f", gCollisionNormal.x, gCollisionNormal.y, gCollisionNormal.z);
}

void kveinstr_3Dto2D(char* parms, char* buffer) {
    int a = 1, b = 1;
    KVE_ScanTwoInts(parms, &a, &b);
    // The point fills three registers, so a is at most 14.
    if (a < 1 || a > kRegisterCount - 2) a = 1;
    if (b < 1 || b > kRegisterCount) b = 1;
    if (b == kRegisterCount) b = kRegisterCount - 1;  // two integers are written
    int h = 0, v = 0;
    GetScreenCoordFrom3DPoint(KVE_FloatsAt(a), &h, &v);
    gScriptVars.ints[b - 1] = h;
    gScriptVars.ints[b] = v;
    KVE_AppendResult(buffer, " // %d,%d", h, v);
}
