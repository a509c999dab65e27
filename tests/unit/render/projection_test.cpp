// The two projection matrices, the camera matrix and the pick ray of the
// "mouse" instruction, checked against GLU on the player's GL context.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine_fixture.h"
#include "player_window.h"
#include "script/KVE_Scripts.h"

namespace {
class ProjectionTest : public kvetest::EngineTest {
protected:
    static void ExpectMatrixNear(const float* a, const float* b) {
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], 1e-5f * (1.0f + std::fabs(b[i]))) << "element " << i;
    }
};
}  // namespace

TEST_F(ProjectionTest, MatricesMatchGluForSeveralSizes) {
    ASSERT_TRUE(PlayerWindow::Open(640, 480));
    const int sizes[][2] = {{640, 480}, {100, 300}, {320, 0}};
    for (const auto& sz : sizes) {
        float m2d[16], m3d[16], ref[16];
        BuildProjectionMatrices(sz[0], sz[1], m2d, m3d);
        const int h = sz[1] == 0 ? 1 : sz[1];
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluOrtho2D(0, sz[0], h, 0);
        glGetFloatv(GL_PROJECTION_MATRIX, ref);
        ExpectMatrixNear(m2d, ref);
        glLoadIdentity();
        gluPerspective(gFOV, (double)sz[0] / h, (double)0.005f, 1000.0);
        glGetFloatv(GL_PROJECTION_MATRIX, ref);
        ExpectMatrixNear(m3d, ref);
        glMatrixMode(GL_MODELVIEW);
    }
}

TEST_F(ProjectionTest, ResizeWithZeroHeightSetsAOnePixelHighViewport) {
    ASSERT_TRUE(PlayerWindow::Open(640, 480));
    ReSizeGLScene({0, 0, 200, 0}, 0);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 200);
    EXPECT_EQ(vp[3], 1);
    EXPECT_TRUE(std::isfinite(Matrix_3D[0]));
    ReSizeGLScene({10, 20, 300, 200}, 1);  // any other flag: x, y, width, height
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], 10);
    EXPECT_EQ(vp[1], 20);
    EXPECT_EQ(vp[2], 300);
    EXPECT_EQ(vp[3], 200);
}

TEST_F(ProjectionTest, PickRayUnderTheCentreLooksAlongTheHeading) {
    ASSERT_TRUE(PlayerWindow::Open(640, 480));
    playerPos = {2.0f, 0.0f, 5.0f};
    KVE_SetCursorPos(320, 240);
    char parms[] = "";
    kveinstr_mouse(parms, nullptr);
    const double* f = gScriptVars.floats;
    // The eye is 1 unit above the player; heading 0 looks along -z.
    EXPECT_NEAR(f[0], 2.0, 1e-3);
    EXPECT_NEAR(f[1], 1.0, 1e-3);
    EXPECT_NEAR(f[2], 5.0 - 0.005, 1e-3);
    // The far end lies 1000 units ahead, within the depth precision that a
    // near plane of 0.005 leaves.
    EXPECT_NEAR(f[3], 2.0, 0.5);
    EXPECT_NEAR(f[4], 1.0, 0.5);
    EXPECT_NEAR(f[5], 5.0 - 1000.0, 10.0);

    // With mouse view on, the pointer counts as the screen's centre.
    doMouseView = 1;
    viewangle = 90.0f;  // turned right: looking along +x
    KVE_SetCursorPos(10, 10);
    kveinstr_mouse(parms, nullptr);
    EXPECT_NEAR(f[3], 2.0 + 1000.0, 10.0);
    EXPECT_NEAR(f[5], 5.0, 0.5);
}
