// Frame pacing of windowed runs, on a made-up real clock: a fixed-step game
// clock is held to real time, a frame cap spaces the passes, a pacer that
// fell far behind starts afresh instead of racing, and no pacing waits for
// nothing.
#include <gtest/gtest.h>

#include <initializer_list>

#include "shell/KVE_win_types.h"

namespace {
struct Step {
    double nowMs;   // real time when the pass ends
    double waitMs;  // expected wait before the next pass
};

void RunPasses(KVE_FramePacer pacer, std::initializer_list<Step> steps, const char* what) {
    int n = 0;
    for (const Step& s : steps) {
        EXPECT_DOUBLE_EQ(KVE_PacerWait(&pacer, s.nowMs), s.waitMs) << what << ", pass " << ++n;
    }
}
}  // namespace

TEST(FramePacing, WaitsFollowTheFixedStepAndTheCap) {
    KVE_FramePacer fixed;
    fixed.fixedStepMs = 20;
    // Anchored at the first pass's end: pass n is due 20 n ms after it. Fast
    // passes wait; a slow one (52 ms) is followed by shorter waits until the
    // count is on time again.
    RunPasses(fixed, {{1000, 20}, {1021, 19}, {1052, 8}, {1062, 18}}, "fixed step");

    KVE_FramePacer lagging;
    lagging.fixedStepMs = 20;
    // 400 ms behind: no burst of passes without waits, a new anchor instead.
    RunPasses(lagging, {{0, 20}, {20, 20}, {440, 20}, {461, 19}}, "fell behind");

    KVE_FramePacer capped;
    capped.maxFps = 50;
    RunPasses(capped, {{0, 0}, {5, 15}, {30, 10}, {100, 0}, {101, 19}}, "frame cap");

    KVE_FramePacer both;
    both.fixedStepMs = 10;
    both.maxFps = 50;  // the longer of the two waits holds
    RunPasses(both, {{0, 10}, {10, 20}}, "fixed step and cap");

    RunPasses(KVE_FramePacer{}, {{0, 0}, {1, 0}, {1000, 0}}, "no pacing");
}
