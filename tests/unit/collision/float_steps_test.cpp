// The float steps the segment search rounds its boxes outward with give
// what std::nextafter gives towards -inf and +inf, on zeros, the smallest
// and largest floats, infinities, numbers that are not, and ordinary ones.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "world/float_steps.h"

namespace {

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(FloatStepsTest, StepsMatchNextafter) {
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {0.0f,     -0.0f,   FLT_TRUE_MIN, -FLT_TRUE_MIN, FLT_MIN, -FLT_MIN, 1.0f,
                            -1.0f,    0.1f,    -123.456f,    FLT_MAX,       -FLT_MAX, inf,     -inf,
                            std::nanf("")};
    for (float x : values) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(SameBits(NextFloatDown(x), std::nextafter(x, -inf)));
        EXPECT_TRUE(SameBits(NextFloatUp(x), std::nextafter(x, inf)));
    }
}

}  // namespace
