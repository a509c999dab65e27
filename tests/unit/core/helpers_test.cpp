// Shared text helpers and vector math.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "KVE.h"

TEST(EqualString, ExactAndCaseSensitive) {
    EXPECT_EQ(1, KVE_EqualString("getName", "getName"));
    EXPECT_EQ(0, KVE_EqualString("getName", "getname"));
    EXPECT_EQ(0, KVE_EqualString("get", "getName"));
    EXPECT_EQ(1, KVE_EqualStringIgnoreCase("getName", "GETNAME"));
    EXPECT_EQ(0, KVE_EqualStringIgnoreCase("abc", "abcd"));
}

TEST(CopyString, CutsToTheDestination) {
    char small[5];
    KVE_CopyString(small, "abcdefgh");
    EXPECT_STREQ("abcd", small);
    KVE_CopyString(small, nullptr);
    EXPECT_STREQ("", small);
}

TEST(Read1Line, SplitsOnEitherLineEndAndCutsLongLines) {
    FILE* f = tmpfile();
    ASSERT_NE(nullptr, f);
    std::string longLine(600, 'x');
    std::fputs("one\r\ntwo\n", f);
    std::fputs(longLine.c_str(), f);
    std::fputs("\nlast", f);
    std::rewind(f);
    char buf[kRead1LineSize];
    EXPECT_EQ(0, Read1Line(f, buf));
    EXPECT_STREQ("one", buf);
    EXPECT_EQ(0, Read1Line(f, buf));  // CR LF gives an extra empty line
    EXPECT_STREQ("", buf);
    EXPECT_EQ(0, Read1Line(f, buf));
    EXPECT_STREQ("two", buf);
    EXPECT_EQ(0, Read1Line(f, buf));
    EXPECT_EQ(size_t(kRead1LineMax), std::strlen(buf));
    EXPECT_EQ(-1, Read1Line(f, buf));
    EXPECT_STREQ("last", buf);
    std::fclose(f);
}

TEST(Vectors, CorrectDegreeFoldsIntoOneTurn) {
    struct Case { float in, out; } cases[] = {{540, 180}, {-190, 170}, {180, 180}, {-180, -180}, {725, 5}};
    for (auto c : cases) EXPECT_FLOAT_EQ(c.out, GetCorrectDegree(c.in)) << c.in;
}

TEST(Vectors, NormalizeKeepsZeroVectorZero) {
    vector_type z{0, 0, 0};
    Normalize(&z);
    EXPECT_EQ(0.0f, z.x);
    EXPECT_EQ(0.0f, z.y);
    EXPECT_EQ(0.0f, z.z);
    vector_type n = GetNormalOfTrig({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    EXPECT_NEAR(-1.0f, n.y, 1e-6);
}

TEST(Vectors, RotateVectorAboutY) {
    // Heading 90 turns a step along +z into a step along +x once z is negated
    // by the movers: here the raw rotation gives (1, 0, 0) -> check magnitude
    // and that a zero angle changes nothing.
    vector_type v = RotateVector({0, 0, 1}, {0, 0, 0}, 0, 0, 0);
    EXPECT_FLOAT_EQ(1.0f, v.z);
    vector_type r = RotateVector({0, 0, 1}, {0, 0, 0}, 0, 90, 0);
    EXPECT_NEAR(1.0f, std::fabs(r.x), 1e-6);
    EXPECT_NEAR(0.0f, r.z, 1e-6);
}
