// Scheduling of game and object scripts, and events.
#include "script_fixture.h"

// Points the do-nothing instruction "savekey" at a test action for the
// length of one test, to act from inside a running pass.
class Hook {
public:
    explicit Hook(KVE_InstructionFunc fn) : entry_(GetKVEInstruction("savekey")), saved_(entry_->func) {
        entry_->func = fn;
    }
    ~Hook() { entry_->func = saved_; }

private:
    KVE_Instruction* entry_;
    KVE_InstructionFunc saved_;
};

class SchedulerTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        static human_being sentinel{};
        if (!baseHuman) baseHuman = &sentinel;
        baseHuman->next = nullptr;
    }
    // Appends an object to the object list.
    human_being* Place(const char* name) {
        human_being* h = NewObject(name);
        human_being* last = baseHuman;
        while (last->next) last = last->next;
        last->next = h;
        return h;
    }
    void TearDown() override {
        baseHuman->next = nullptr;
        ScriptTest::TearDown();
    }
    // Appends a compiled game script to the game list (the list owns it).
    KVE_scripter* AddGameScript(const std::string& text) {
        KVE_scripter* s = NewKVEScript(text.c_str());
        KVE_scripter* last = &baseScript;
        while (last->next) last = last->next;
        last->next = s;
        return s;
    }
};

TEST_F(SchedulerTest, GameScriptsRunInOrderEveryFrame) {
    AddGameScript(ScriptLines({"loop", "multi 1,10", "endloop"}));
    AddGameScript(ScriptLines({"loop", "addi 1,1", "endloop"}));
    HandleGameScripts();
    HandleGameScripts();
    EXPECT_EQ(11, R().ints[0]);  // ((0*10)+1)*10+1
}

TEST_F(SchedulerTest, ObjectScriptsRunByMask) {
    human_being* a = Place("a");
    human_being* b = Place("b");
    Attach(a, ScriptLines({"loop", "addi 1,1", "endloop"}), 2);
    Attach(b, ScriptLines({"loop", "addi 2,1", "endloop"}), 3);
    Attach(b, ScriptLines({"loop", "addi 3,1", "endloop"}), 0);
    HandleHumanScriptsForMask(1);
    EXPECT_EQ(0, R().ints[0]);
    EXPECT_EQ(1, R().ints[1]);
    EXPECT_EQ(0, R().ints[2]);
    ExecuteHumanScriptsForMask(a, 2);
    ExecuteHumanScriptsForMask(b, 2);
    EXPECT_EQ(1, R().ints[0]);
    EXPECT_EQ(2, R().ints[1]);
    EXPECT_EQ(0, R().ints[2]);
}

TEST_F(SchedulerTest, EventRunsTheSelectedObjectsScriptsAndKeepsMe) {
    human_being* a = Place("a");
    human_being* b = Place("b");
    Attach(b, ScriptLines({"loop", "addi 1,1", "endloop"}), 4);
    selHuman = b;
    KVE_scripter* s = Attach(a, ScriptLines({"loop", "event 4", "seti 2,1", "endloop"}), 1);
    ExecuteKVECommandScript(s);
    EXPECT_EQ(1, R().ints[0]);
    EXPECT_EQ(a, gHumanScriptTarget);
    R().ints[0] = 4;  // an empty parameter takes the mask from i1
    Exec("event");
    EXPECT_EQ(5, R().ints[0]);
    selHuman = nullptr;
    Exec("event 4");
    EXPECT_EQ(5, R().ints[0]);
}

TEST_F(SchedulerTest, EventsThatRaiseThemselvesAreCutOff) {
    human_being* a = Place("a");
    selHuman = a;
    Attach(a, ScriptLines({"loop", "addi 1,1", "event 2", "endloop"}), 2);
    Exec("event 2");
    EXPECT_GT(R().ints[0], 1);
    EXPECT_NE(std::string::npos, Console().find("too deeply"));
}

TEST_F(SchedulerTest, LevelChangeStopsTheFrame) {
    Hook hook([](char*, char*) { levelChanged = 1; });
    AddGameScript(ScriptLines({"loop", "addi 1,1", "savekey", "addi 1,1", "endloop"}));
    AddGameScript(ScriptLines({"loop", "addi 2,1", "endloop"}));
    human_being* h = Place("a");
    Attach(h, ScriptLines({"loop", "addi 3,1", "endloop"}), 1);
    HandleGameScripts();
    HandleHumanScriptsForMask(1);
    EXPECT_EQ(1, R().ints[0]);
    EXPECT_EQ(0, R().ints[1]);
    EXPECT_EQ(0, R().ints[2]);
}

namespace {
// What the script-deleting instruction does to the game list: unlink the
// record, leave the cursor on its predecessor, dispose of it.
void DeleteRunningGameScript(char*, char*) {
    for (KVE_scripter* p = &baseScript; p->next; p = p->next) {
        if (p->next->signature[0] == 'X') {
            KVE_scripter* victim = p->next;
            p->next = victim->next;
            scriptPtr = p;
            DisposeScript(victim);
            return;
        }
    }
}
}  // namespace

TEST_F(SchedulerTest, GameScriptDeletingItselfLeavesTheOthersRunning) {
    Hook hook(DeleteRunningGameScript);
    AddGameScript(ScriptLines({"loop", "addi 1,1", "endloop"}));
    KVE_scripter* x = AddGameScript(ScriptLines({"addi 2,1", "savekey", "addi 2,100"}));
    KVE_CopyString(x->signature, "X");
    AddGameScript(ScriptLines({"loop", "addi 3,1", "endloop"}));
    HandleGameScripts();  // under ASan: the freed record is never touched again
    EXPECT_EQ(1, R().ints[0]);
    EXPECT_EQ(1, R().ints[1]);
    EXPECT_EQ(1, R().ints[2]);
    HandleGameScripts();
    EXPECT_EQ(2, R().ints[2]);
}

namespace {
human_being* gOwner = nullptr;
void DeleteFirstObjectScript(char*, char*) {
    KVE_scripter* victim = gOwner->scripts;
    gOwner->scripts = victim->next;
    DisposeScript(victim);
}
}  // namespace

TEST_F(SchedulerTest, ObjectScriptDeletingItselfLeavesTheNextRunning) {
    Hook hook(DeleteFirstObjectScript);
    gOwner = Place("a");
    Attach(gOwner, ScriptLines({"loop", "savekey", "addi 1,1", "endloop"}), 1);
    Attach(gOwner, ScriptLines({"loop", "addi 2,1", "endloop"}), 1);
    HandleHumanScriptsForMask(1);
    EXPECT_EQ(0, R().ints[0]);
    EXPECT_EQ(1, R().ints[1]);
    ASSERT_NE(nullptr, gOwner->scripts);
    EXPECT_EQ(nullptr, gOwner->scripts->next);
}

namespace {
KVE_scripter* gRefreshed = nullptr;
void RefreshRunningScript(char*, char*) {
    KVE_CopyString(gRefreshed->contents, "addi 2,1\r");
    CompileScript(gRefreshed);
}
}  // namespace

TEST_F(SchedulerTest, ScriptRefreshedWhileRunningStartsOverNextPass) {
    Hook hook(RefreshRunningScript);
    gRefreshed = Compile(ScriptLines({"savekey", "addi 1,1"}));
    ExecuteKVECommandScript(gRefreshed);
    EXPECT_EQ(0, R().ints[0]);
    ExecuteKVECommandScript(gRefreshed);
    EXPECT_EQ(1, R().ints[1]);
}

TEST_F(SchedulerTest, NameLookupsInScriptsNeitherRepeatNorSkipObjects) {
    // Looking an object up by name moves the shared object cursor; the
    // frame's walk still gives every object exactly one pass.
    Place("a");
    human_being* b = Place("b");
    human_being* c = Place("c");
    Place("d");
    R().ints[4] = 5;
    Attach(b, ScriptLines({"loop", "addi 2,1", "if i,2,<,5", "get \"a\"", "endif", "endloop"}), 1);
    Attach(c, ScriptLines({"loop", "get \"d\"", "addi 3,1", "endloop"}), 1);
    Attach(baseHuman->next->next->next->next, ScriptLines({"loop", "addi 4,1", "endloop"}), 1);
    HandleHumanScriptsForMask(1);
    EXPECT_EQ(1, R().ints[1]);
    EXPECT_EQ(1, R().ints[2]);
    EXPECT_EQ(1, R().ints[3]);
}

namespace {
// What removing an object does: unlink it, dispose of its scripts and
// variables, free it.
human_being* gVictim = nullptr;
void RemoveVictimObject(char*, char*) {
    if (!gVictim) return;
    for (human_being* p = baseHuman; p->next; p = p->next) {
        if (p->next != gVictim) continue;
        p->next = gVictim->next;
        RemoveHumanScripts(gVictim);
        RemoveHumanVariables(gVictim);
        delete gVictim;
        gVictim = nullptr;
        return;
    }
}
}  // namespace

TEST_F(SchedulerTest, ObjectRemovedThroughAnEventOfAnotherObjectEndsTheWalk) {
    // a raises an event on b; b's script removes a while a's walk is open.
    Hook hook(RemoveVictimObject);
    human_being* a = new human_being();  // freed by the removal
    KVE_CopyString(a->name, "a");
    baseHuman->next = a;
    human_being* b = Place("b");
    human_being* c = Place("c");
    gVictim = a;
    selHuman = b;
    Attach(a, ScriptLines({"loop", "event 2", "addi 1,1", "endloop"}), 1);
    Attach(a, ScriptLines({"loop", "addi 1,100", "endloop"}), 1);
    Attach(b, ScriptLines({"savekey"}), 2);
    Attach(c, ScriptLines({"loop", "addi 3,1", "endloop"}), 1);
    HandleHumanScriptsForMask(1);  // under ASan: the freed object is never touched again
    EXPECT_EQ(nullptr, gVictim);
    EXPECT_EQ(0, R().ints[0]);
    EXPECT_EQ(b, baseHuman->next);
    HandleHumanScriptsForMask(1);
    EXPECT_GE(R().ints[2], 1);
}
