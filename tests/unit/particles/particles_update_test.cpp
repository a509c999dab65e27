// Particle systems: creating them with the particles instruction, the
// per-frame update (gravity, effects, fading, the ground, emission, system
// lifetime) and the order of the random draws.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine_fixture.h"
#include "render/KVE_Textures.h"
#include "script/KVE_Scripts.h"
#include "world/KVE_Collision.h"
#include "world/KVE_Mesh.h"
#include "world/KVE_Particles.h"

namespace {

using kvetest::Reports;

class Particles : public kvetest::EngineTest {
protected:
    void SetUp() override {
        kvetest::EngineTest::SetUp();
        gCurrentTime = 10000;
        RANROT_init(1234);
    }

    static void Run(const std::string& text) {
        std::string copy = text;
        kveinstr_particles(copy.data(), nullptr);
    }
    static void Partinfo(const std::string& text) {
        std::string copy = text;
        kveinstr_partinfo(copy.data(), nullptr);
    }
    // Emitter at (x, y, z), velocity (vx, vy, vz) through f1..f6.
    static void Place(double x, double y, double z, double vx = 0, double vy = 0, double vz = 0) {
        const double v[6] = {x, y, z, vx, vy, vz};
        for (int k = 0; k < 6; ++k) gScriptVars.floats[k] = v[k];
    }
    static int SystemCount() {
        int n = 0;
        for (particle_system* s = baseParticleSystem.next; s; s = s->next) ++n;
        return n;
    }
    static particle_system* First() { return baseParticleSystem.next; }
    static void Frame(unsigned long now) {
        gCurrentTime = now;
        particle_idle();
    }
};

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

TEST_F(Particles, BurstMakesAllItsParticlesAtOnce) {
    Place(1, 2, 3);
    Run("10,2,0.5,0,0,1,0,0,0,0,0,\"\",true");
    ASSERT_EQ(SystemCount(), 1);
    particle_system* s = First();
    EXPECT_EQ(CountParticles(s), 10);
    EXPECT_EQ(s->numParticles, 10);
    EXPECT_EQ(s->maxParticles, 10);
    EXPECT_EQ(s->lux, 1);
    EXPECT_EQ(s->lifeSpan, 2500);
    EXPECT_EQ(s->defaultLifeSpan, 2000);
    EXPECT_EQ(s->fadeOutTime, 500);
    EXPECT_EQ(s->spawnTime, 10000);
    EXPECT_EQ(s->lastTime, 10000);
    EXPECT_FLOAT_EQ(s->pos.y, 2.0f);
    // With no level below, the ground lies far down.
    EXPECT_FLOAT_EQ(s->ground, -1000.0f);
    for (particle* p = s->baseParticle.next; p; p = p->next) {
        EXPECT_EQ(p->parent, s);
        EXPECT_EQ(p->spawnTime, 10000);
        EXPECT_EQ(p->lifeSpan, 2000);
        EXPECT_FLOAT_EQ(p->size, 0.5f);  // half the base size, no spread
        EXPECT_FLOAT_EQ(p->pos.x, 1.0f);
    }
}

TEST_F(Particles, BurstParticlesLiveTheirWholeLifeSpan) {
    // Half a second is kept in milliseconds: the burst shows for 500 ms
    // rather than dying on its first frame.
    Run("4,0.5,0,0,0,1,0,0,0,0,0,\"\",false");
    ASSERT_EQ(CountParticles(First()), 4);
    EXPECT_EQ(First()->baseParticle.next->lifeSpan, 500);
    Frame(10016);
    EXPECT_EQ(CountParticles(First()), 4);
    Frame(10500);
    EXPECT_EQ(CountParticles(First()), 0);
}

TEST_F(Particles, SecondsBecomeTheMillisecondsWritten) {
    // Times are cut to whole milliseconds without losing one to the binary
    // form of the decimal written.
    Run("2,1.001,0.7,0,0,1,0,0,0,0,0,\"\",false");
    particle_system* s = First();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->defaultLifeSpan, 1001);
    EXPECT_EQ(s->fadeOutTime, 700);
    EXPECT_EQ(s->lifeSpan, 1501);
    EXPECT_EQ(s->baseParticle.next->lifeSpan, 1001);
}

TEST_F(Particles, EmittingSystemStartsEmptyWithItsWholeLifetime) {
    // 1 s + 0.5 s + 10 particles x 0.1 s = 2.5 s, cut to whole seconds.
    Run("10,1,0,0.1,0,1,0,0,0,0,0,\"\",false");
    ASSERT_EQ(SystemCount(), 1);
    EXPECT_EQ(CountParticles(First()), 0);
    EXPECT_EQ(First()->lifeSpan, 2000);
    EXPECT_FLOAT_EQ(First()->emissionRate, 0.1f);
}

TEST_F(Particles, ScriptLinesReachTheInstructions) {
    BuiltScriptCommandArrays();
    KVE_scripter* script = NewKVEScript(
        "seti 1,0\rpartinfo false, true, 0, 90, 0\rparticles 6, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, \"\", true\r");
    ASSERT_NE(script, nullptr);
    ExecuteCompiledKVEScript(script);
    DisposeScript(script);
    ASSERT_EQ(SystemCount(), 1);
    EXPECT_EQ(CountParticles(First()), 6);
    EXPECT_EQ(First()->lux, 1);
    EXPECT_EQ(First()->particlesOnPlane, 1);
    EXPECT_FLOAT_EQ(First()->particleRotation.y, 90.0f);
}

TEST_F(Particles, FieldRules) {
    struct Case {
        const char* parms;
        int systems;
        long fadeOut;
    };
    const Case cases[] = {
        {"5,1,2,0,0,1,0,0,0,0,0,\"\",false", 1, 0},     // fade longer than life
        {"5,1,-1,0,0,1,0,0,0,0,0,\"\",false", 1, 0},    // negative fade
        {"5,1,0.25,0,0,1,0,0,0,0,0,\"\",false", 1, 250},
        {"-1,1,0,0,0,1,0,0,0,0,0,\"\",false", 0, 0},    // unlimited burst: nothing
        {"-1,1,0,0.5,0,1,0,0,0,0,0,\"\",false", 1, 0},  // unlimited emitter
    };
    for (const Case& c : cases) {
        KVE_ResetAllState();
        Run(c.parms);
        ASSERT_EQ(SystemCount(), c.systems) << c.parms;
        if (c.systems) {
            EXPECT_EQ(First()->fadeOutTime, c.fadeOut) << c.parms;
        }
    }
}

TEST_F(Particles, MissingFieldsReadAsEmpty) {
    const char* texts[] = {"3", "3,1", "3,1,0,0,0,2", "3,1,0,0,0,2,0,0,0,0,0", "3,1,0,0,0,2,0,0,0,0,0,\"x.png\"",
                           ",,,,,,,,,,,,,,,,,,,", "3,,,,,,,,,,,,", "\"unclosed,3"};
    for (const char* t : texts) {
        KVE_ResetAllState();
        Run(t);
        particle_system* s = First();
        if (!s) continue;  // zero particles and no rate still make a system
        EXPECT_EQ(s->lux, 0) << t;
        EXPECT_EQ(s->theTexture, 0) << t;
        EXPECT_LE(CountParticles(s), 3) << t;
    }
    KVE_ResetAllState();
    Run("3");
    ASSERT_NE(First(), nullptr);
    EXPECT_EQ(CountParticles(First()), 3);
    EXPECT_FLOAT_EQ(First()->size, 0.0f);
}

TEST_F(Particles, SizesDrawnBelowZeroAreZero) {
    // Base size 0 with a spread of 10: about half the draws are negative.
    Run("50,1,0,0,0,0,10,0,0,0,0,\"\",false");
    int zero = 0;
    for (particle* p = First()->baseParticle.next; p; p = p->next) {
        EXPECT_GE(p->size, 0.0f);
        EXPECT_EQ(p->size, p->startSize);
        zero += p->size == 0.0f;
    }
    EXPECT_GT(zero, 5);
}

TEST_F(Particles, ClearFreesEverySystem) {
    Run("4,1,0,0,0,1,0,0,0,0,0,\"\",false");
    Run("-1,1,0,0.2,0,1,0,0,0,0,0,\"\",false");
    ASSERT_EQ(SystemCount(), 2);
    Run("clear");
    EXPECT_EQ(SystemCount(), 0);
    // A script's last line keeps its line end.
    Run("4,1,0,0,0,1,0,0,0,0,0,\"\",true\r");
    EXPECT_EQ(First()->lux, 1);
    Run("clear\r");
    EXPECT_EQ(SystemCount(), 0);
    Run("clearly");
    EXPECT_EQ(SystemCount(), 1);  // not the word: a system with no particles
}

TEST_F(Particles, LeavingTheLevelFreesEverySystem) {
    Run("4,1,0,0,0,1,0,0,0,0,0,\"\",false");
    Run("-1,1,0,0.2,0,1,0,0,0,0,0,\"\",false");
    EmptyParticleSystemList();
    EXPECT_EQ(SystemCount(), 0);
    EXPECT_EQ(particleSystemPtr, &baseParticleSystem);
}

TEST_F(Particles, HugeBurstIsCutWithAMessage) {
    Run("2000000000,1,0,0,0,1,0,0,0,0,0,\"\",false");
    ASSERT_EQ(SystemCount(), 1);
    EXPECT_EQ(CountParticles(First()), kMaxParticlesPerStep);
    EXPECT_NE(Reports().find("//Particle burst of 2000000000 cut to"), std::string::npos) << Reports();
}

TEST_F(Particles, PartinfoSettingsApplyToLaterSystems) {
    Partinfo("false,true,90,0,45");
    EXPECT_EQ(gParticlesAnimated, 0);
    EXPECT_EQ(gParticlesOnPlane, 1);
    EXPECT_FLOAT_EQ(gParticlesRotation.x, 90.0f);
    EXPECT_FLOAT_EQ(gParticlesRotation.z, 45.0f);
    Run("1,1,0,0,0,1,0,0,0,0,0,\"\",false");
    EXPECT_EQ(First()->particlesOnPlane, 1);
    EXPECT_FLOAT_EQ(First()->particleRotation.z, 45.0f);

    // Words are read into eight characters: a longer word is cut and is
    // then not "true".
    Partinfo("trueXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX,true,1,2,3");
    EXPECT_EQ(gParticlesAnimated, 0);
    EXPECT_EQ(gParticlesOnPlane, 1);
    EXPECT_FLOAT_EQ(gParticlesRotation.y, 2.0f);

    // Empty: b1, b2, f1, f2, f3.
    gScriptVars.bools[0] = 1;
    gScriptVars.bools[1] = 0;
    gScriptVars.floats[0] = 5;
    gScriptVars.floats[1] = 6;
    gScriptVars.floats[2] = 7;
    Partinfo("");
    EXPECT_EQ(gParticlesAnimated, 1);
    EXPECT_EQ(gParticlesOnPlane, 0);
    EXPECT_FLOAT_EQ(gParticlesRotation.z, 7.0f);
}

TEST_F(Particles, AnimatedSystemsShowTheirTextureAnimation) {
    animatedTexture& a = gTextureAnimations[2];
    a.isAnim = 1;
    a.numFrames = 3;
    a.sampleRate = 100;
    a.textures[0] = 11;
    a.textures[1] = 12;
    a.textures[2] = 13;
    Partinfo("true,false,0,0,0");
    Run("1,10,0,0,0,1,0,0,0,0,0,3,false");
    particle* p = First()->baseParticle.next;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(First()->whichAnim, 2);
    EXPECT_EQ(p->theTexture, 11);
    Frame(10150);
    EXPECT_EQ(p->theTexture, 12);
    Frame(10350);  // frame 3 wraps to the first
    EXPECT_EQ(p->theTexture, 11);

    // A number outside 1..16 shows no frames and touches nothing.
    Run("1,10,0,0,0,1,0,0,0,0,0,40,false");
    particle_system* s2 = First()->next;
    ASSERT_NE(s2, nullptr);
    EXPECT_EQ(s2->whichAnim, -1);
    Frame(10400);
    EXPECT_EQ(s2->baseParticle.next->theTexture, 0);
}

// ---------------------------------------------------------------------------
// The per-frame update
// ---------------------------------------------------------------------------

TEST_F(Particles, GravityAppliesTheFullFallEachFrame) {
    Place(0, 10, 0);
    Run("1,5,0,0,0,1,0,1,0,0,0,\"\",false");   // weight 1
    Run("1,5,0,0,0,1,0,0,0,0,0,\"\",false");   // weight 0
    particle* heavy = First()->baseParticle.next;
    particle* light = First()->next->baseParticle.next;
    Frame(10500);
    EXPECT_NEAR(heavy->pos.y, 10.0f - 0.766f, 0.001f);
    EXPECT_FLOAT_EQ(light->pos.y, 10.0f);
}

TEST_F(Particles, EmissionByRate) {
    Run("10,1,0,0.5,0,1,0,0,0,0,0,\"\",false");
    particle_system* s = First();
    Frame(11200);
    EXPECT_EQ(CountParticles(s), 2);
    EXPECT_EQ(s->numParticles, 2);
    EXPECT_EQ(s->lastTime, 11000);
    Frame(11400);  // 0.4 s since lastTime: nothing due
    EXPECT_EQ(s->numParticles, 2);

    // lastTime moves on by whole rate steps in milliseconds.
    struct Case {
        const char* parms;
        unsigned long now;
        int emitted;
        long lastTime;
    };
    const Case cases[] = {
        {"10,1,0,0.7,0,1,0,0,0,0,0,\"\",false", 10700, 1, 10700},
        {"10,1,0,0.7,0,1,0,0,0,0,0,\"\",false", 12200, 3, 12100},
        {"10,1,0,0.3,0,1,0,0,0,0,0,\"\",false", 10999, 3, 10900},
        {"10,1,0,0.25,0,1,0,0,0,0,0,\"\",false", 10249, 0, 10000},
    };
    for (const Case& c : cases) {
        KVE_ResetAllState();
        gCurrentTime = 10000;
        Run(c.parms);
        Frame(c.now);
        EXPECT_EQ(First()->numParticles, c.emitted) << c.parms << " at " << c.now;
        EXPECT_EQ(First()->lastTime, c.lastTime) << c.parms << " at " << c.now;
    }
}

TEST_F(Particles, EmissionStopsAtTheLimitCheckedOncePerFrame) {
    // Three particles, one every 0.25 s: a long frame emits past the limit.
    Run("3,10,0,0.25,0,1,0,0,0,0,0,\"\",false");
    Frame(10500);
    EXPECT_EQ(First()->numParticles, 2);
    Frame(11750);
    EXPECT_EQ(First()->numParticles, 7);
    Frame(12750);
    EXPECT_EQ(First()->numParticles, 7);
}

TEST_F(Particles, UnlimitedSystemNeverEnds) {
    Run("-1,0.5,0,0.25,0,1,0,0,0,0,0,\"\",false");
    for (unsigned long t = 10000; t <= 100000; t += 5000) Frame(t);
    ASSERT_EQ(SystemCount(), 1);
    EXPECT_GT(First()->numParticles, 300);
}

TEST_F(Particles, LimitedSystemIsRetiredWithItsParticles) {
    Run("5,10,0,0,0,1,0,0,0,0,0,\"\",false");  // lifetime 10.5 s, particles 10 s
    Frame(19000);
    ASSERT_EQ(SystemCount(), 1);
    EXPECT_EQ(CountParticles(First()), 5);
    // Particles still alive when the system's time is over go with it.
    First()->baseParticle.next->lifeSpan = 100000;
    Frame(20500);
    EXPECT_EQ(SystemCount(), 0);
}

TEST_F(Particles, ParticlesDieAtTheEndOfTheirLife) {
    Run("3,1,0,0,0,1,0,0,0,0,0,\"\",false");
    Frame(10999);
    EXPECT_EQ(CountParticles(First()), 3);
    Frame(11000);
    EXPECT_EQ(CountParticles(First()), 0);
}

TEST_F(Particles, ReachingTheGround) {
    Place(0, 1, 0);
    Run("1,10,0,0,0,1,0,1,0,0,0,\"\",false");    // no fade time
    Run("1,10,0.5,0,0,1,0,1,0,0,0,\"\",false");  // fades over 0.5 s
    First()->ground = 0.5f;
    First()->next->ground = 0.5f;
    particle* faded = First()->next->baseParticle.next;
    Frame(11000);  // both fell 3.07 units
    EXPECT_EQ(CountParticles(First()), 0);
    ASSERT_EQ(CountParticles(First()->next), 1);
    EXPECT_EQ(faded->lifeSpan, 1500);
    EXPECT_EQ(faded->fading, 0);
    Frame(11100);
    EXPECT_EQ(faded->fading, 1);
    Frame(11500);
    EXPECT_EQ(CountParticles(First()->next), 0);
}

TEST_F(Particles, GroundIsTheLevelBelowTheEmitter) {
    // A floor at y = -1 under the emitter, none beside it.
    const vector_type a = {-5, -1, -5}, b = {-5, -1, 5}, c = {5, -1, 5}, d = {5, -1, -5};
    for (const vector_type* t : {&a, &c}) {
        mesh_vert* v0 = NewEmptyMeshVert(a);
        AppendMeshVerts(v0);
        mesh_vert* v1 = NewEmptyMeshVert(t == &a ? b : c);
        AppendMeshVerts(v1);
        mesh_vert* v2 = NewEmptyMeshVert(t == &a ? c : d);
        AppendMeshVerts(v2);
        AppendLevelTriangles(NewLevelTriangle(v0, v1, v2));
    }
    GenerateLevelFromMesh();
    Place(0, 2, 0);
    Run("1,10,0,0,0,1,0,1,0,0,0,\"\",false");
    Place(20, 2, 0);
    Run("1,10,0,0,0,1,0,1,0,0,0,\"\",false");
    EXPECT_NEAR(First()->ground, -1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(First()->next->ground, -1000.0f);
    // The first particle stops on the floor; the second falls on.
    Frame(11000);
    EXPECT_EQ(CountParticles(First()), 0);
    EXPECT_EQ(CountParticles(First()->next), 1);
}

TEST_F(Particles, FadingStartsInTheLastFadeTime) {
    Run("1,2,0.5,0,0,1,0,0,0,0,0,\"\",false");
    particle* p = First()->baseParticle.next;
    Frame(11499);
    EXPECT_EQ(p->fading, 0);
    Frame(11500);
    EXPECT_EQ(p->fading, 1);
}

TEST_F(Particles, Effects) {
    // 1: a turn keeps the speed; 2: a random direction of length effectParam;
    // 4: growth with age; 8: rotation about the emitter keeps the distance.
    Place(0, 0, 0, 0, 0, 2);
    Run("20,10,0,0,0,1,0,0,1,30,0,\"\",false");
    for (particle* p = First()->baseParticle.next; p; p = p->next) {
        const vector_type v = p->moveVector;
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 2.0f, 1e-4f);
    }
    Run("20,10,0,0,0,1,0,0,2,3,0,\"\",false");
    for (particle* p = First()->next->baseParticle.next; p; p = p->next) {
        const vector_type v = p->moveVector;
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 3.0f, 1e-4f);
    }
    Frame(11000);
    // Effects 1 and 2 move the particles along their velocity.
    particle* moved = First()->next->baseParticle.next;
    EXPECT_NEAR(std::sqrt(moved->pos.x * moved->pos.x + moved->pos.y * moved->pos.y + moved->pos.z * moved->pos.z),
                3.0f, 1e-3f);

    Run("clear");
    gCurrentTime = 10000;
    Place(0, 0, 0, 0, 1, 0);
    Run("1,2,0,0,0,2,0,0,4,0,1,\"\",false");  // doubles its size over its life
    Place(0, 0, 0, 0, 1, 0);
    Run("1,10,0,0,1,2,0,0,8,0,1,\"\",false");  // 90 degrees per second about y
    particle* grow = First()->baseParticle.next;
    particle* spin = First()->next->baseParticle.next;
    spin->pos = {1.0f, 0.0f, 0.0f};
    Frame(11000);
    EXPECT_FLOAT_EQ(grow->size, 1.5f);
    EXPECT_NEAR(std::hypot(spin->pos.x, spin->pos.z), 1.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(spin->pos.z), 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(spin->pos.y, 0.0f);
}

TEST_F(Particles, RandomNumbersAreDrawnInTheStatedOrder) {
    // size, the direction (effect 2), then x, y, z of the position.
    Place(0, 0, 0);
    RANROT_init(99);
    Run("1,1,0,0,10,4,2,0,2,1,0,\"\",false");
    RANROT_init(99);
    const int size = RandomPercent();
    const int d1 = RandomPercent(), d2 = RandomPercent(), d3 = RandomPercent();
    const int px = RandomPercent(), py = RandomPercent(), pz = RandomPercent();
    particle* p = First()->baseParticle.next;
    EXPECT_FLOAT_EQ(p->size, std::fmax(0.0f, (4.0f + size / 100.0f * 2.0f) * 0.5f));
    vector_type dir = {d1 / 100.0f, d2 / 100.0f, d3 / 100.0f};
    Normalize(&dir);
    EXPECT_FLOAT_EQ(p->moveVector.x, dir.x);
    EXPECT_FLOAT_EQ(p->moveVector.z, dir.z);
    EXPECT_FLOAT_EQ(p->pos.x, px / 100.0f * 10.0f);
    EXPECT_FLOAT_EQ(p->pos.y, py / 100.0f * 10.0f);
    EXPECT_FLOAT_EQ(p->pos.z, pz / 100.0f * 10.0f);
}

TEST_F(Particles, RandomTurnAnglesGoToTheirAxes) {
    // Effect 1 draws three percents after the size. A burst turns by them
    // about x, y and z in the order drawn; an emitted particle hands them to
    // the turn the other way round (z, y, x).
    struct Case {
        const char* parms;
        bool emitted;
    };
    const Case cases[] = {
        {"1,10,0,0,0,1,0,0,1,30,0,\"\",false", false},
        {"1,10,0,0.5,0,1,0,0,1,30,0,\"\",false", true},
    };
    for (const Case& c : cases) {
        KVE_ResetAllState();
        gCurrentTime = 10000;
        Place(0, 0, 0, 1, 2, 3);
        RANROT_init(7);
        Run(c.parms);
        if (c.emitted) {
            RANROT_init(7);
            Frame(10500);
        }
        particle* p = First()->baseParticle.next;
        ASSERT_NE(p, nullptr) << c.parms;
        RANROT_init(7);
        RandomPercent();  // the size
        const float a1 = RandomPercent() / 100.0f * 30.0f;
        const float a2 = RandomPercent() / 100.0f * 30.0f;
        const float a3 = RandomPercent() / 100.0f * 30.0f;
        const vector_type v = {1, 2, 3}, o = {0, 0, 0};
        const vector_type e = c.emitted ? RotateVector(v, o, a3, a2, a1) : RotateVector(v, o, a1, a2, a3);
        EXPECT_NEAR(p->moveVector.x, e.x, 1e-4f) << c.parms;
        EXPECT_NEAR(p->moveVector.y, e.y, 1e-4f) << c.parms;
        EXPECT_NEAR(p->moveVector.z, e.z, 1e-4f) << c.parms;
    }
}

TEST_F(Particles, RandomPercentRange) {
    int lo = 0, hi = 0;
    for (int k = 0; k < 5000; ++k) {
        const int r = RandomPercent();
        ASSERT_GE(r, -100);
        ASSERT_LE(r, 99);
        lo += r < -90;
        hi += r > 90;
    }
    EXPECT_GT(lo, 0);
    EXPECT_GT(hi, 0);
}

TEST_F(Particles, TinyEmissionRateIsBounded) {
    Run("-1,0.1,0,0.0000001,0,1,0,0,0,0,0,\"\",false");
    Frame(11000);
    EXPECT_EQ(CountParticles(First()), kMaxParticlesPerStep);
    EXPECT_EQ(First()->lastTime, 11000);
}

}  // namespace
