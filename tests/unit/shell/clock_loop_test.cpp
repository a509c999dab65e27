// The game clock, the timed-task loop and the frame timing of GameLoop:
// stop-clock after entering play mode and after a level change, the frame
// rate measurement, and the per-frame order of game and object scripts.
#include <chrono>
#include <thread>
#include <vector>

#include "shell_fixture.h"
#include "world/KVE_Objects.h"

namespace {
std::vector<int>& Calls() {
    static std::vector<int> calls;
    return calls;
}
std::vector<unsigned long>& Elapsed() {
    static std::vector<unsigned long> e;
    return e;
}
int TaskA() {
    Calls().push_back(1);
    return 1;
}
int TaskB() {
    Calls().push_back(2);
    return 1;
}
int CountFrame() {
    ++gNumFrames;
    return 1;
}
int RecordElapsed() {
    Elapsed().push_back(gCurrentTime - gOldTime);
    return 1;
}

void AddTask(KVE_TaskFunc f, int id) {
    timed_task* t = new timed_task{};
    InstallTimedTask(t, f, id, 20);
    AppendTimedTask(t);
}

class ClockTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        Calls().clear();
        Elapsed().clear();
        gFixedStepMs = 20;
        init();
    }
};
}  // namespace

TEST_F(ClockTest, EveryPassAdvancesByTheStepAndCallsEveryTaskInOrder) {
    AddTask(TaskA, 1);
    AddTask(TaskB, 2);
    for (int i = 0; i < 3; ++i) HandleTimedTasks();
    EXPECT_EQ(gCurrentTime, 60u);
    EXPECT_EQ(gOldTime, 40u);
    EXPECT_EQ(Calls(), (std::vector<int>{1, 2, 1, 2, 1, 2}));
}

TEST_F(ClockTest, RealTimeClockAdvancesByTheMillisecondsThatPassed) {
    // Without a fixed step the clock follows the wall clock, as in play. The
    // clock's two reads lie inside the outer marks and around the inner ones,
    // so its advance lies between the two spans, give or take the cut to
    // whole milliseconds and the drift between the two time sources.
    using Wall = std::chrono::steady_clock;
    const auto ms = [](Wall::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    gFixedStepMs = 0;
    const unsigned long before = gCurrentTime;
    const auto outerStart = Wall::now();
    init();
    const auto innerStart = Wall::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    const auto innerEnd = Wall::now();
    HandleTimedTasks();
    const auto outerEnd = Wall::now();
    const double advanced = (double)(gCurrentTime - before);
    EXPECT_GE(advanced, ms(innerEnd - innerStart) * 0.99 - 2.0);
    EXPECT_LE(advanced, ms(outerEnd - outerStart) * 1.01 + 2.0);
}

TEST_F(ClockTest, InstalledTaskRecordIsFilledAndUnlinked) {
    timed_task t;
    t.next = &t;
    t.lastCall = 99;
    InstallTimedTask(&t, TaskA, 7, 40);
    EXPECT_EQ(t.taskID, 7);
    EXPECT_EQ(t.microInterval, 40);
    EXPECT_EQ(t.lastCall, 0);
    EXPECT_EQ(t.next, nullptr);
    EXPECT_EQ(t.taskHandle, &TaskA);
}

TEST_F(ClockTest, CounterDifferenceWrapsAt32Bits) {
    prevTime = (int64_t)0xFFFFFFF0u;  // the next read gives 20
    HandleTimedTasks();
    EXPECT_EQ(gCurrentTime, 36u);
}

TEST_F(ClockTest, FrameRateIsFirstMeasuredAfterHalfASecond) {
    gFixedStepMs = 100;
    init();
    AddTask(CountFrame, 1);
    // The measurement starts at the first non-zero clock (100 ms, pass 2)
    // and first completes when more than 500 ms have passed since.
    for (int pass = 1; pass <= 6; ++pass) {
        HandleTimedTasks();
        EXPECT_EQ(fps, 0.0f) << "pass " << pass;
    }
    HandleTimedTasks();  // 700 ms: 6 frames in 0.6 s
    EXPECT_FLOAT_EQ(fps, 10.0f);
    EXPECT_EQ(gNumFrames, 1);  // reset, then this pass's frame
    EXPECT_EQ(gLastFPSGet, 700u);
}

TEST_F(ClockTest, MouseButtonsAreRememberedAfterEveryPass) {
    gMouseButtons[0] = 1;
    HandleTimedTasks();
    EXPECT_EQ(gOldMouseButtons[0], 1);
}

TEST_F(ClockTest, StopClockAfterPlayModeAndLevelChange) {
    AddTask(GameLoop, 2);
    AddTask(RecordElapsed, 3);
    editMode = 4;  // start-up enters play mode; oldEditMode is 1
    for (int i = 0; i < 3; ++i) HandleTimedTasks();
    // The first update sets the stop, the second frame moves nothing.
    EXPECT_EQ(Elapsed(), (std::vector<unsigned long>{20, 0, 20}));

    // A level change during frame 3: frame 4 still sees the loading time,
    // frame 5 is stopped.
    Elapsed().clear();
    levelChanged = 1;
    for (int i = 0; i < 3; ++i) HandleTimedTasks();
    EXPECT_EQ(Elapsed(), (std::vector<unsigned long>{20, 0, 20}));
    EXPECT_EQ(levelChanged, 0);
}

namespace {
// Updates with game scripts and one object, "crate", with scripts.
class SchedulingTest : public ClockTest {
protected:
    void SetUp() override {
        ClockTest::SetUp();
        BuiltScriptCommandArrays();
        InitObjectList();
        crate_ = new human_being();
        KVE_CopyString(crate_->name, "crate");
        baseHuman->next = crate_;
        AddTask(GameLoop, 2);
    }
    void TearDown() override {
        baseHuman->next = nullptr;
        RemoveHumanScripts(crate_);
        delete crate_;
        ClockTest::TearDown();
    }
    static void AddGameScript(std::initializer_list<const char*> lines) {
        KVE_scripter** link = &baseScript.next;
        while (*link) link = &(*link)->next;
        *link = NewKVEScript(ScriptLines(lines).c_str());
    }
    void AddCrateScript(std::initializer_list<const char*> lines, long mask) {
        KVE_scripter* s = NewKVEScript(ScriptLines(lines).c_str());
        s->caller = crate_;
        s->eventMask = mask;
        KVE_scripter** link = &crate_->scripts;
        while (*link) link = &(*link)->next;
        *link = s;
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) HandleTimedTasks();
    }
    static int I(int n) { return gScriptVars.ints[n - 1]; }
    human_being* crate_ = nullptr;
};
}  // namespace

TEST_F(SchedulingTest, GameScriptsRunBeforeTheEveryFrameObjectScripts) {
    AddGameScript({"loop", "seti 4,i2", "addi 1,1", "endloop"});
    AddCrateScript({"loop", "addi 2,1", "endloop"}, 1);
    AddCrateScript({"loop", "addi 3,1", "endloop"}, 2);
    Frames(3);
    EXPECT_EQ(I(1), 3);  // game script: once a frame
    EXPECT_EQ(I(2), 3);  // mask 1: once a frame
    EXPECT_EQ(I(3), 0);  // mask 2: never by itself
    EXPECT_EQ(I(4), 2);  // the game script ran before the object's
}

TEST_F(SchedulingTest, EventRunsTheSelectedObjectsMatchingScripts) {
    AddGameScript({"loop", "get \"crate\"", "event 2", "player", "endloop"});
    AddCrateScript({"loop", "addi 2,1", "endloop"}, 3);  // every frame and on event 2
    AddCrateScript({"loop", "addi 3,1", "endloop"}, 2);
    AddCrateScript({"loop", "addi 5,1", "endloop"}, 4);
    Frames(3);
    EXPECT_EQ(I(2), 6);
    EXPECT_EQ(I(3), 3);
    EXPECT_EQ(I(5), 0);
    EXPECT_EQ(gHumanScriptTarget, crate_);  // the last script that ran was the crate's
}

TEST_F(SchedulingTest, EventWithNoObjectSelectedRunsNothing) {
    AddGameScript({"loop", "player", "event 3", "endloop"});
    AddCrateScript({"loop", "addi 3,1", "endloop"}, 2);
    Frames(3);
    EXPECT_EQ(I(3), 0);
}
