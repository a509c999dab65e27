// Drawing particles into a hidden window: quads around the emitter facing
// the camera, on-plane quads turned by the system's rotation, and the alpha
// of fading particles.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "gl_window.h"
#include "models/KVE_Models.h"
#include "render/KVE_Textures.h"
#include "script/KVE_Scripts.h"
#include "shell/KVE_win_types.h"
#include "world/KVE_Particles.h"

namespace {

constexpr int kW = 160;
constexpr int kH = 120;

class ParticleDrawing : public kvetest::EngineTest {
protected:
    void SetUp() override {
        if (!kvetest::MakeGLWindowCurrent(kW, kH)) GTEST_SKIP() << "no GL context: " << kvetest::GLWindowError();
        kvetest::EngineTest::SetUp();
        gCurrentTime = 5000;
        RANROT_init(7);
    }

    static void Run(const std::string& text) {
        std::string copy = text;
        kveinstr_particles(copy.data(), nullptr);
    }
    // The camera at the origin looking along -z; the particle stage as the
    // frame sets it up around the systems.
    static std::vector<unsigned char> Draw() {
        glViewport(0, 0, kW, kH);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(90.0, double(kW) / kH, 0.1, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        SetBlendingToMasking();
        glEnable(GL_BLEND);
        DrawParticleSystems();
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glFinish();
        std::vector<unsigned char> px(size_t(kW) * kH * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
    // Red channel at (x, y), y counted from the bottom.
    static int Red(const std::vector<unsigned char>& px, int x, int y) { return px[(size_t(y) * kW + x) * 4]; }
    static void Place(double x, double y, double z) {
        gScriptVars.floats[0] = x;
        gScriptVars.floats[1] = y;
        gScriptVars.floats[2] = z;
    }
};

TEST_F(ParticleDrawing, LuxBurstShowsItsQuadsAroundTheEmitter) {
    // Ten unit-spread particles of size 0.4 in front of the camera, 5 units away.
    Place(0, 0, -5);
    Run("10,5,0,0,1,0.8,0,0,0,0,0,\"\",true");
    const std::vector<unsigned char> px = Draw();
    int lit = 0, minX = kW, maxX = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (Red(px, x, y) > 200) {
                ++lit;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    EXPECT_GT(lit, 20);
    // Spread of one unit at 5 units with a 90 degree view: within about 20
    // pixels of the centre column; the corners stay dark.
    EXPECT_GE(minX, kW / 2 - 24);
    EXPECT_LE(maxX, kW / 2 + 24);
    EXPECT_EQ(Red(px, 2, 2), 0);
    EXPECT_EQ(Red(px, kW - 3, kH - 3), 0);
}

TEST_F(ParticleDrawing, FacingQuadCoversTheCentre) {
    Place(0, 0, -2);
    Run("1,5,0,0,0,2,0,0,0,0,0,\"\",true");
    const std::vector<unsigned char> px = Draw();
    EXPECT_EQ(Red(px, kW / 2, kH / 2), 255);
}

TEST_F(ParticleDrawing, OnPlaneQuadsFollowTheSystemRotation) {
    // Rotation 0: the quad lies in the x-y plane and faces the camera.
    // Turned 90 degrees about x it lies in the x-z plane, seen edge-on.
    struct Case {
        const char* partinfo;
        bool visible;
    };
    const Case cases[] = {{"false,true,0,0,0", true}, {"false,true,90,0,0", false}, {"false,false,90,0,0", true}};
    for (const Case& c : cases) {
        KVE_ResetAllState();
        std::string info = c.partinfo;
        kveinstr_partinfo(info.data(), nullptr);
        Place(0, 0.3, -2);
        Run("1,5,0,0,0,1,0,0,0,0,0,\"\",true");
        const std::vector<unsigned char> px = Draw();
        int lit = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) lit += Red(px, x, y) > 100;
        if (c.visible)
            EXPECT_GT(lit, 100) << c.partinfo;
        else
            EXPECT_LT(lit, 2 * kW) << c.partinfo;  // a line at most
    }
}

TEST_F(ParticleDrawing, FadingParticleTakesItsRemainingAlpha) {
    Place(0, 0, -2);
    Run("1,2,1,0,0,2,0,0,0,0,0,\"\",true");  // lives 2 s, fades over the last 1 s
    particle* p = baseParticleSystem.next->baseParticle.next;
    gCurrentTime = 6500;  // half way through the fade
    particle_idle();
    ASSERT_EQ(p->fading, 1);
    const std::vector<unsigned char> half = Draw();
    EXPECT_NEAR(Red(half, kW / 2, kH / 2), 128, 3);
    gCurrentTime = 5900;  // not fading yet
    p->fading = 0;
    const std::vector<unsigned char> full = Draw();
    EXPECT_EQ(Red(full, kW / 2, kH / 2), 255);
}

TEST_F(ParticleDrawing, AnimatedParticlesBindTheirOwnFrame) {
    // Two textures of one colour each: the particle shows its current frame.
    GLuint tex[2];
    glGenTextures(2, tex);
    const unsigned char red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 255};
    const unsigned char* colours[2] = {red, green};
    for (int k = 0; k < 2; ++k) {
        glBindTexture(GL_TEXTURE_2D, tex[k]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, colours[k]);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    animatedTexture& a = gTextureAnimations[0];
    a.isAnim = 1;
    a.numFrames = 2;
    a.sampleRate = 100;
    a.textures[0] = tex[0];
    a.textures[1] = tex[1];
    std::string info = "true,false,0,0,0";
    kveinstr_partinfo(info.data(), nullptr);
    Place(0, 0, -2);
    Run("1,5,0,0,0,2,0,0,0,0,0,1,true");
    std::vector<unsigned char> px = Draw();
    EXPECT_EQ(px[(size_t(kH / 2) * kW + kW / 2) * 4 + 0], 255);
    gCurrentTime = 5100;
    particle_idle();
    px = Draw();
    EXPECT_EQ(px[(size_t(kH / 2) * kW + kW / 2) * 4 + 1], 255);
    EXPECT_EQ(px[(size_t(kH / 2) * kW + kW / 2) * 4 + 0], 0);
    glDeleteTextures(2, tex);
}

}  // namespace
