// Particle update and particle drawing with 10 000 live particles.
#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <string>

#include "script/KVE_Scripts.h"
#include "world/KVE_Particles.h"

namespace {
// The rate counters assume every one of these particles stays alive for the whole run.
constexpr int kLive = 10000;

// One burst of kLive weightless particles that live long enough for the run,
// turned, growing and rotating about the emitter.
void MakeBurst(const char* effects) {
    KVE_ResetAllState();
    // A fixed random seed and start time make every burst the same.
    RANROT_init(42);
    gCurrentTime = 1000;
    // Script floats 0 to 5 are set to fixed values before the instruction runs: 2 is -5, 4 is 0.1,
    // and the rest are 0.
    for (int k = 0; k < 6; ++k) gScriptVars.floats[k] = k == 2 ? -5.0 : 0.0;
    gScriptVars.floats[4] = 0.1;
    // The caller's effects code goes into the ninth field of the parameter list.
    std::string parms = std::to_string(kLive) + ",100000,1,0,1,0.05,0.01,0," + effects + ",20,0.1,\"\",true";
    kveinstr_particles(parms.data(), nullptr);
}

void BM_ParticleIdle(benchmark::State& state) {
    // The code 13 is the sum 1 + 4 + 8.
    MakeBurst("13");  // effects 1, 4 and 8
    for (auto _ : state) {
        gCurrentTime += 16;
        particle_idle();
    }
    // The live count at the end checks how many particles survived the run.
    state.counters["particles"] = CountParticles(baseParticleSystem.next);
    state.counters["particles/s"] =
        benchmark::Counter(double(kLive) * double(state.iterations()), benchmark::Counter::kIsRate);
    KVE_ResetAllState();
}

void BM_ParticleDrawing(benchmark::State& state) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no video");
        return;
    }
    // A hidden 320 x 240 window carries the GL context, so nothing appears on screen.
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 320, 240, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        state.SkipWithError("no GL context");
        if (window) SDL_DestroyWindow(window);
        return;
    }
    MakeBurst("1");
    glViewport(0, 0, 320, 240);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(90.0, 320.0 / 240.0, 0.1, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Blending is on and depth writes are off for the drawing.
    glDepthMask(GL_FALSE);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        DrawParticleSystems();
        // glFinish makes each timed frame wait until the drawing completes.
        glFinish();
    }
    state.counters["quads/s"] =
        benchmark::Counter(double(kLive) * double(state.iterations()), benchmark::Counter::kIsRate);
    // Engine state is reset while the context still exists. The context, window and video
    // subsystem are then released in reverse order of creation.
    KVE_ResetAllState();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
}  // namespace

BENCHMARK(BM_ParticleIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParticleDrawing)->Unit(benchmark::kMicrosecond);
