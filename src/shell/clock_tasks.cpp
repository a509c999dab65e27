// The game clock and the timed-task loop: every pass of the main loop
// advances the clock by the milliseconds that passed (or by a fixed step),
// measures the frame rate, and calls every installed task in list order.
#include <SDL.h>

#include "script/KVE_Scripts.h"
#include "shell/KVE_win_types.h"
#include "sound/KVE_Sound.h"

timed_task baseTask = {0, 0, 0, nullptr, nullptr};
timed_task* taskPtr = nullptr;

int64_t timeFreq = 0;
int64_t prevTime = 0;
int64_t curTime = 0;
unsigned long gLastFPSGet = 0;
int gNumFrames = 0;
long gFixedStepMs = 0;

tagRECT screenRect = {0, 0, 0, 0};
Point startLoc = {0, 0};
vector_type tintColor = {1.0f, 1.0f, 1.0f};
float baseCol1 = 1.0f, baseCol2 = 1.0f, baseCol3 = 1.0f;

namespace {
// The fixed-step counter in ms (advanced by every read in fixed-step mode).
int64_t gFixedCounter = 0;

void ResetClock() {
    RemoveAllTimedTasks();
    taskPtr = nullptr;
    timeFreq = prevTime = curTime = 0;
    gLastFPSGet = 0;
    gNumFrames = 0;
    gFixedStepMs = 0;
    gFixedCounter = 0;
    screenRect = {0, 0, 0, 0};
    startLoc = {0, 0};
    tintColor = {1.0f, 1.0f, 1.0f};
    baseCol1 = baseCol2 = baseCol3 = 1.0f;
}
KVE_ResetRegistration gResetClock(ResetClock);
}  // namespace

void InstallTimedTask(timed_task* task, KVE_TaskFunc taskHandle, int taskID, long microInterval) {
    if (!task) return;
    task->taskID = taskID;
    task->taskHandle = taskHandle;
    task->microInterval = microInterval;
    task->lastCall = 0;
    task->next = nullptr;
}

void AppendTimedTask(timed_task* task) {
    if (!task) return;
    timed_task* last = &baseTask;
    while (last->next) last = last->next;
    last->next = task;
}

void RemoveAllTimedTasks() { KVE_FreeChainAfterHead(&baseTask); }

int64_t KVE_ReadClockMs() {
    if (gFixedStepMs > 0) {
        // The first read only sets the starting point; every later read is
        // one step further.
        int64_t now = gFixedCounter;
        gFixedCounter += gFixedStepMs;
        return now;
    }
    if (timeFreq <= 0) timeFreq = (int64_t)SDL_GetPerformanceFrequency();
    if (timeFreq <= 0) timeFreq = 1000;
    const double seconds = (double)SDL_GetPerformanceCounter() / (double)timeFreq;
    return (int64_t)(seconds * 1000.0);
}

void init() {
    routePath[0] = '\0';
    tintColor = {1.0f, 1.0f, 1.0f};
    timeFreq = (int64_t)SDL_GetPerformanceFrequency();
    gFixedCounter = 0;
    prevTime = KVE_ReadClockMs();
}

void HandleTimedTasks() {
    curTime = KVE_ReadClockMs();
    gOldTime = gCurrentTime;
    if (gLastFPSGet == 0) gLastFPSGet = gCurrentTime;
    // 32-bit wrap-around difference of the counter's low words.
    const uint32_t elapsed = (uint32_t)curTime - (uint32_t)prevTime;
    gCurrentTime += elapsed;
    prevTime = curTime;

    const float seconds = (float)(gCurrentTime - gLastFPSGet) / 1000.0f;
    if (seconds > 0.5f) {
        fps = (float)gNumFrames / seconds;
        gLastFPSGet = gCurrentTime;
        gNumFrames = 0;
    }

    // Sound capture follows the game clock.
    KVE_SoundAdvanceTo(gCurrentTime);

    for (taskPtr = baseTask.next; taskPtr; taskPtr = taskPtr->next) {
        if (taskPtr->taskHandle) taskPtr->taskHandle();
        if (!taskPtr) break;
    }

    for (int i = 0; i < 3; ++i) gOldMouseButtons[i] = gMouseButtons[i];
}
