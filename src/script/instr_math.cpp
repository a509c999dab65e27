// Math instructions: reciprocal, square root, trigonometry in degrees, the
// clock, and random integers.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "script/KVE_Scripts.h"
#include "script/operand_fields.h"

namespace {
// 180 divided by pi; these instructions take and give degrees.
constexpr double kDegreesPerRadian = 57.29577951308232;

// "d,s" with each register defaulting to 1; false when either lies outside
// the bank.
bool DestAndSource(const char* parms, int* d, int* s) {
    // Registers the text does not give stay 1.
    int a = 1, b = 1;
    KVE_ScanTwoInts(parms, &a, &b);
    *d = KVE_RegIndex(a);
    *s = KVE_RegIndex(b);
    return *d >= 0 && *s >= 0;
}

// Arcsine as atan2(x, sqrt(1 - x*x)): 0.5 gives pi/6, 30 degrees; beyond -1..1 the root and so the
// result are NaN.
double ArcSine(double x) { return std::atan2(x, std::sqrt(1 - x * x)); }
}  // namespace

void kveinstr_reciproc(char* parms, char* buffer) {
    int reg = 1;
    KVE_ScanInt(parms, &reg);
    // Register 0 is read as 1; a zero value yields an infinite result rather than stopping.
    if (reg == 0) reg = 1;
    int n = KVE_RegIndex(reg);
    if (n < 0) return;
    gScriptVars.floats[n] = 1.0 / gScriptVars.floats[n];
    KVE_AppendResult(buffer, " // %f", gScriptVars.floats[n]);
}

void kveinstr_sqrt(char* parms, char* buffer) {
    int a = 0, b = 0;
    if (KVE_ScanTwoInts(parms, &a, &b) != 2) return;  // both registers are required
    // Here the source comes first and the destination second, the reverse of the trigonometry
    // instructions' "d,s".
    int src = KVE_RegIndex(a);
    int dst = KVE_RegIndex(b);
    if (src < 0 || dst < 0) return;
    gScriptVars.floats[dst] = std::sqrt(gScriptVars.floats[src]);
}

void kveinstr_sin(char* parms, char* buffer) {
    int d, s;
    if (!DestAndSource(parms, &d, &s)) return;
    // Degrees become radians by division: 90 gives pi/2 and a sine of 1.
    gScriptVars.floats[d] = std::sin(gScriptVars.floats[s] / kDegreesPerRadian);
    KVE_AppendResult(buffer, " // %f", gScriptVars.floats[d]);
}

void kveinstr_cos(char* parms, char* buffer) {
    int d, s;
    if (!DestAndSource(parms, &d, &s)) return;
    gScriptVars.floats[d] = std::cos(gScriptVars.floats[s] / kDegreesPerRadian);
    KVE_AppendResult(buffer, " // %f", gScriptVars.floats[d]);
}

void kveinstr_tan(char* parms, char* buffer) {
    int d, s;
    if (!DestAndSource(parms, &d, &s)) return;
    gScriptVars.floats[d] = std::tan(gScriptVars.floats[s] / kDegreesPerRadian);
    KVE_AppendResult(buffer, " // %f", gScriptVars.floats[d]);
}

void kveinstr_asin(char* parms, char* buffer) {
    int d, s;
    if (!DestAndSource(parms, &d, &s)) return;
    gScriptVars.floats[d] = ArcSine(gScriptVars.floats[s]) * kDegreesPerRadian;
    KVE_AppendResult(buffer, " // %f", gScriptVars.floats[d]);
}

void kveinstr_acos(char* parms, char* buffer) {
    int d, s;
    if (!DestAndSource(parms, &d, &s)) return;
    // Arccosine is 90 degrees minus the arcsine: 0.5 gives pi/2 - pi/6 in degrees, 60.
    gScriptVars.floats[d] = (0.5 * M_PI - ArcSine(gScriptVars.floats[s])) * kDegreesPerRadian;
    KVE_AppendResult(buffer, " // %f", gScriptVars.floats[d]);
}

void kveinstr_atan(char* parms, char* buffer) {
    int d, s;
    if (!DestAndSource(parms, &d, &s)) return;
    // atan2 with 1 as its second argument equals atan, so results lie between -90 and 90 degrees.
    gScriptVars.floats[d] = std::atan2(gScriptVars.floats[s], 1.0) * kDegreesPerRadian;
    KVE_AppendResult(buffer, " // %f", gScriptVars.floats[d]);
}

void kveinstr_randi(char* parms, char* buffer) {
    int low = 0, high = 0, reg = 1;
    if (!parms || KVE_Scan(parms, KVE_Read::kThreeInts, &low, &high, &reg) < 2) return;  // bounds are required
    if (reg < 1) reg = 1;
    int n = KVE_RegIndex(reg);
    if (n < 0) return;
    long long r = RANROT_rand();
    // The span counts both bounds and is formed in long long so extreme bounds cannot overflow:
    // low 3 and high 7 give 5.
    long long span = std::llabs(static_cast<long long>(high) - low) + 1;
    long long value = std::llabs(r % span) + low;  // % keeps the sign of r
    // With r -12 and span 5, -12 % 5 is -2, its absolute value 2, plus low 3 gives 5. When high is
    // below low the values run upward from low: low 7 and high 3 give 7..11.
    gScriptVars.ints[n] = static_cast<int>(static_cast<unsigned>(value));
    KVE_AppendResult(buffer, " // %d, %d", gScriptVars.ints[n], high);
}

void kveinstr_time(char* parms, char* buffer) {
    int reg = 1;
    KVE_ScanInt(parms, &reg);
    int n = KVE_RegIndex(reg);
    if (n < 0) return;
    // The clock divided by 1000: 2500 gives 2.5.
    gScriptVars.floats[n] = gCurrentTime / 1000.0;
    KVE_AppendResult(buffer, " // %f", gScriptVars.floats[n]);
}

void kveinstr_passed(char* parms, char* buffer) {
    int reg = 1;
    KVE_ScanInt(parms, &reg);
    // Unlike time, register numbers below 1 become 1 here.
    if (reg < 1) reg = 1;
    int n = KVE_RegIndex(reg);
    if (n < 0) return;
    // The difference is taken as unsigned long before scaling, so 16 gives 0.016.
    gScriptVars.floats[n] = static_cast<unsigned long>(gCurrentTime - gOldTime) / 1000.0;
    KVE_AppendResult(buffer, " // %f", gScriptVars.floats[n]);
}
