// The frame and the instructions that talk to the renderer, in a hidden
// window with an OpenGL context: skipped frames during a level change, point
// projection, the two camera projections, the light parameters, and the
// drawing order of scene and display objects.
#include <GL/gl.h>

#include <cmath>

#include "gl_window.h"
#include "level_fixture.h"
#include "render/KVE_Screenshot.h"
#include "shell/KVE_Frame.h"
#include "shell/KVE_win_types.h"

namespace leveltest {
namespace {

constexpr int kW = 160, kH = 120;

class FrameTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        if (!kvetest::MakeGLWindowCurrent(kW, kH)) GTEST_SKIP() << "no OpenGL context: " << kvetest::GLWindowError();
        InitGL();
        screenRect = {0, 0, kW, kH};
        ReSizeGLScene(screenRect, 0);
    }
    static void Pixel(int x, int y, unsigned char out[3]) {
        glFinish();
        unsigned char rgba[4];
        glReadPixels(x, kH - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        out[0] = rgba[0], out[1] = rgba[1], out[2] = rgba[2];
    }
};

TEST_F(FrameTest, NoFrameIsDrawnWhileALevelChangeIsPending) {
    backCol = {1, 0, 0};
    gNumFrames = 0;
    levelChanged = 1;
    glClearColor(0, 0, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    doScreenshot = 1;  // keep the picture in the back buffer
    EXPECT_EQ(DrawGLScene(), 1);
    EXPECT_EQ(gNumFrames, 0);
    unsigned char px[3];
    Pixel(10, 10, px);
    EXPECT_EQ(px[2], 255);
    levelChanged = 0;
    doScreenshot = 1;
    DrawGLScene();
    EXPECT_EQ(gNumFrames, 1);
    Pixel(10, 10, px);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[2], 0);
}

// Lights are placed in world coordinates (after the camera), fog follows its
// switch, and a frame ends with the camera, the 3D projection, lighting and
// depth test loaded for the code that runs between frames.
TEST_F(FrameTest, AFrameLeavesTheCameraLoadedAndPlacesLightsAndFog) {
    playerPos = {3, 1, 0};  // eye at (3, 2, 0)
    viewangle = 0;
    LightPositions[1][0] = 0, LightPositions[1][1] = 0, LightPositions[1][2] = 0, LightPositions[1][3] = 1;
    gFogStart = 2.0f;
    gFogEnd = 30.0f;
    fogColor[0] = 0.25f;
    for (int fog : {0, 1}) {
        SCOPED_TRACE(fog);
        doFog = fog;
        doScreenshot = 1;
        DrawGLScene();
        EXPECT_EQ(glIsEnabled(GL_FOG) == GL_TRUE, fog == 1);
        float v[4];
        glGetFloatv(GL_FOG_START, v);
        EXPECT_FLOAT_EQ(v[0], 2.0f);
        glGetFloatv(GL_FOG_END, v);
        EXPECT_FLOAT_EQ(v[0], 30.0f);
        glGetFloatv(GL_FOG_COLOR, v);
        EXPECT_FLOAT_EQ(v[0], 0.25f);
        // The renderer keeps light positions in eye coordinates.
        glGetLightfv(GL_LIGHT1, GL_POSITION, v);
        EXPECT_FLOAT_EQ(v[0], -3.0f);
        EXPECT_FLOAT_EQ(v[1], -2.0f);
        EXPECT_FLOAT_EQ(v[3], 1.0f);

        float projection[16], modelview[16];
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
        for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(projection[k], Matrix_3D[k]) << k;
        EXPECT_FLOAT_EQ(modelview[12], -3.0f);
        EXPECT_FLOAT_EQ(modelview[13], -2.0f);  // the eye is one unit above the player
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        GLboolean depthWrites = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        EXPECT_TRUE(depthWrites);
    }
}

TEST_F(FrameTest, ProjectedPointsCountDownFromTheTopEdge) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    struct Case {
        vector_type pt;
        int h, v;
    } cases[] = {{{0, 0, 0}, 80, 60}, {{1, 1, 0}, 160, 0}, {{-1, -1, 0}, 0, 120}, {{0.5f, -0.5f, 0}, 120, 90}};
    for (const Case& c : cases) {
        int h = -1, v = -1;
        GetScreenCoordFrom3DPoint(c.pt, &h, &v);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(v, c.v);
    }
    // With the camera: a point straight ahead of the eye lands in the middle.
    playerPos = {2, 0, 5};
    Set3DProjectionMatrix();
    SetStandardMatrix();
    int h = 0, v = 0;
    GetScreenCoordFrom3DPoint({2, 1, -3}, &h, &v);
    EXPECT_NEAR(h, 80, 1);
    EXPECT_NEAR(v, 60, 1);
}

// 3Dto2D of points the projection cannot place: far points are clamped,
// points on the eye plane and points with a NaN coordinate come back off
// screen; none may reach an undefined float-to-int conversion.
TEST_F(FrameTest, UnprojectablePointsComeBackClampedOrOffScreen) {
    playerPos = {2, 0, 5};  // the eye is at (2, 1, 5), looking along -z
    viewangle = 0;
    Set3DProjectionMatrix();
    SetStandardMatrix();
    const int lim = (int)kScreenCoordLimit;
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        vector_type pt;
        int h, v;
    } cases[] = {
        {"far right", {2e30f, 1, 4}, lim, 60},
        {"far left and up", {-2e30f, 1e30f, 4}, -lim, -lim},
        {"on the eye plane", {3, 1, 5}, -lim, -lim},
        {"NaN x", {nan, 1, 0}, -lim, -lim},
        {"NaN z", {2, 1, nan}, -lim, -lim},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        R().floats[0] = c.pt.x, R().floats[1] = c.pt.y, R().floats[2] = c.pt.z;
        Exec("3Dto2D 1,15");
        EXPECT_EQ(R().ints[14], c.h);
        EXPECT_EQ(R().ints[15], c.v);
    }
}

TEST_F(FrameTest, FovAndOrthoLoadAndKeepTheProjection) {
    R().floats[2] = 60.0;
    Exec("fov 3");
    EXPECT_EQ(gFOV, 60.0f);
    EXPECT_EQ(gIsometricView, 0);
    EXPECT_NEAR(Matrix_3D[5], 1.0 / std::tan(30.0 * M_PI / 180.0), 1e-4);
    EXPECT_NEAR(Matrix_3D[0], Matrix_3D[5] * kH / kW, 1e-4);
    float current[16];
    glGetFloatv(GL_PROJECTION_MATRIX, current);
    EXPECT_EQ(current[5], Matrix_3D[5]);

    Exec("ortho -4,4");  // bottom and top keep -10, 10
    EXPECT_EQ(gIsometricView, 1);
    EXPECT_EQ(gIsoSizes[0], -4.0f);
    EXPECT_EQ(gIsoSizes[3], 10.0f);
    EXPECT_NEAR(Matrix_3D[0], 2.0 / 8.0, 1e-6);
    EXPECT_NEAR(Matrix_3D[5], 2.0 / 20.0, 1e-6);
    Exec("fov 30");  // beyond the bank: ignored
    EXPECT_EQ(gIsometricView, 1);
}

TEST_F(FrameTest, LightInstructionsSetTheRenderersLight) {
    Exec("light 2");
    Exec("diffuse 1,0.5,0.25,1");
    Exec("ambient 0.1,0.2,0.3,1");
    Exec("lighton true");
    Exec("attenuation 4,0.5");
    Exec("spotlight 0,-1,0,45,2");
    float c[4];
    glGetLightfv(GL_LIGHT1, GL_DIFFUSE, c);
    EXPECT_FLOAT_EQ(c[1], 0.5f);
    glGetLightfv(GL_LIGHT1, GL_AMBIENT, c);
    EXPECT_FLOAT_EQ(c[2], 0.3f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    glGetLightfv(GL_LIGHT1, GL_LINEAR_ATTENUATION, c);
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    glGetLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, c);
    EXPECT_FLOAT_EQ(c[0], 45.0f);
    glGetLightfv(GL_LIGHT1, GL_SPOT_EXPONENT, c);
    EXPECT_FLOAT_EQ(c[0], 2.0f);
    EXPECT_EQ(LightSpotDirections[1][1], -1.0f);
    Exec("diffuse 0.2");  // the other components stay
    glGetLightfv(GL_LIGHT1, GL_DIFFUSE, c);
    EXPECT_FLOAT_EQ(c[0], 0.2f);
    EXPECT_FLOAT_EQ(c[2], 0.25f);
    Exec("spotlight 1,0,0");  // cutoff and exponent stay
    glGetLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, c);
    EXPECT_FLOAT_EQ(c[0], 45.0f);
    Exec("lighton false");
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
}

TEST_F(FrameTest, DisplayObjectsAreDrawnOverNearerSceneObjects) {
    // A lit-independent (lux) display object far away in camera space, and a
    // scene object right in front of the camera covering the same pixels.
    backCol = {0, 0, 0};
    human_being* scene = Make("one.wtf", "scene");
    human_being* badge = Make("one.wtf", "badge");
    ASSERT_TRUE(scene && badge);
    playerPos = {0, -1, 0};  // eye at the origin
    scene->zpos = -2;
    scene->lux = 1;
    badge->zpos = -10;
    badge->lux = 1;
    badge->HUD = 1;
    selHuman = scene;
    Exec("col 1,1,0,0");
    selHuman = badge;
    Exec("col 1,0,1,0");
    doScreenshot = 1;
    DrawGLScene();
    // The one-triangle model spans x 0..1, y 0..2 (robot fixture); probe
    // inside both projections.
    unsigned char px[3];
    Pixel(kW / 2 + 2, kH / 2 - 4, px);
    EXPECT_GT(px[1], 200) << int(px[0]) << "," << int(px[1]) << "," << int(px[2]);
    EXPECT_LT(px[0], 50);
    // Without the display flag the nearer red object covers it.
    badge->HUD = 0;
    doScreenshot = 1;
    DrawGLScene();
    Pixel(kW / 2 + 2, kH / 2 - 4, px);
    EXPECT_GT(px[0], 200) << int(px[0]) << "," << int(px[1]) << "," << int(px[2]);
    EXPECT_LT(px[1], 50);
}

}  // namespace
}  // namespace leveltest
