// Frame pacing in a window: a frame cap (--max-fps), and a fixed-step clock
// held to real time, so that a game run with --fixed-step 20 shows 50 frames
// a second instead of as many as the machine can draw. Headless runs and
// --fast are never held back.
#include <SDL.h>

#include "shell/KVE_win_types.h"

namespace {
// A pacer that fell this far behind real time (a slow frame, a dragged
// window) starts counting afresh instead of racing to catch up.
constexpr double kMaxLagMs = 250.0;

KVE_FramePacer gPacer;

double RealTimeMs() {
    return (double)SDL_GetPerformanceCounter() * 1000.0 / (double)SDL_GetPerformanceFrequency();
}
}  // namespace

double KVE_PacerWait(KVE_FramePacer* p, double nowMs) {
    if (!p) return 0.0;
    double until = nowMs;
    if (p->fixedStepMs > 0) {
        if (p->anchorMs < 0.0 || nowMs - (p->anchorMs + (double)p->passes * (double)p->fixedStepMs) > kMaxLagMs) {
            p->anchorMs = nowMs;
            p->passes = 0;
        }
        ++p->passes;
        const double due = p->anchorMs + (double)p->passes * (double)p->fixedStepMs;
        if (due > until) until = due;
    }
    if (p->maxFps > 0) {
        const double interval = 1000.0 / (double)p->maxFps;
        if (p->lastPassMs >= 0.0 && p->lastPassMs + interval > until) until = p->lastPassMs + interval;
    }
    p->lastPassMs = until;
    return until - nowMs;
}

void KVE_SetFramePacing(long fixedStepMs, long maxFps) {
    gPacer = KVE_FramePacer{};
    gPacer.fixedStepMs = fixedStepMs;
    gPacer.maxFps = maxFps;
}

void KVE_PaceFrame() {
    if (gPacer.fixedStepMs <= 0 && gPacer.maxFps <= 0) return;
    const double start = RealTimeMs();
    const double wait = KVE_PacerWait(&gPacer, start);
    if (wait <= 0.0) return;
    // Sleep most of the wait, then spin the last millisecond: SDL_Delay may
    // oversleep by about a millisecond.
    if (wait > 2.0) SDL_Delay((Uint32)(wait - 1.0));
    while (RealTimeMs() - start < wait) {
    }
}
