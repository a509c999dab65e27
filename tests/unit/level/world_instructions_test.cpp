// Instructions that create, copy and remove objects and attach and detach
// script files.
#include "level_fixture.h"

namespace leveltest {
namespace {

// Fixture over LevelTest that adds one helper for counting the scripts attached to an object.
class WorldInstructionTest : public LevelTest {
protected:
    // Walks the singly linked list from h->scripts through next until it reaches null, so an
    // object with no scripts counts 0.
    static int CountScripts(const human_being* h) {
        int n = 0;
        for (KVE_scripter* s = h->scripts; s; s = s->next) ++n;
        return n;
    }
};

TEST_F(WorldInstructionTest, MakeAddsTheModelExtensionOnlyWhenItIsMissing) {
    // made says whether the instruction should replace the selection with a new object
    // ("one.wtf"), or leave the previous one selected and write to the console.
    struct Case {
        const char* line;
        bool made;
    } cases[] = {
        {"make \"one\"", true},
        {"make \"one.wtf\"", true},
        {"make \"one.WTF\"", false},  // ".WTF.wtf" does not exist
        {"make \"missing\"", false},
        {"make \"../../one\"", false},  // leaves the game folder
    };
    // Each pass makes and selects a fresh "two.wtf" object with selectionType 1, so a failed make
    // is seen by selHuman still being that object. Both outcomes expect selectionType to be reset
    // to 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        human_being* before = Make("two.wtf");
        selHuman = before;
        selectionType = 1;
        Console().clear();
        Exec(c.line);
        EXPECT_EQ(selectionType, 0);
        if (c.made) {
            ASSERT_NE(selHuman, before);
            EXPECT_STREQ(selHuman->mdl->signature, "one.wtf");
            EXPECT_EQ(Console(), "");
        } else {
            EXPECT_EQ(selHuman, before);
            EXPECT_NE(Console(), "");
        }
    }
    // With no argument, make takes the name from string register 0, and "two" gains the extension
    // to become "two.wtf".
    KVE_CopyString(R().strings[0], "two");
    selHuman = nullptr;
    Exec("make");
    ASSERT_NE(selHuman, nullptr);
    EXPECT_STREQ(selHuman->mdl->signature, "two.wtf");
}

TEST_F(WorldInstructionTest, CloneCopiesPlaceSizeAndScriptsBoundToTheCopy) {
    WriteFile("spin.txt", "get me\n");
    WriteFile("wave.txt", "get me\n");
    Exec("make \"two\"");
    human_being* source = selHuman;
    ASSERT_NE(source, nullptr);
    // "spin.txt" already carries its extension, and "wave" gains ".txt", as the signature checks
    // on the copy show.
    Exec("script \"spin.txt\",2");
    Exec("script \"wave\",5");
    Exec("size 150");
    Exec("put 1,2,3");
    Exec("setTeam 4");
    // Heading and scenery flag are written directly, with no instruction, so the clone must copy
    // the fields themselves.
    source->yang = 30.0f;
    source->isScenery = 1;
    // Taken after "size 150" so that the copy's model width can be compared with the scaled
    // source.
    const float width = source->mdl->sizes.x;

    Exec("clone");
    human_being* copy = selHuman;
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, source);
    // The size given to "size" is expected in extra->tempf[0], and the clone must carry it along
    // with the same model width.
    EXPECT_EQ(copy->extra->tempf[0], 150.0f);
    EXPECT_FLOAT_EQ(copy->mdl->sizes.x, width);
    EXPECT_EQ(copy->xpos, 1.0f);
    EXPECT_EQ(copy->zpos, 3.0f);
    EXPECT_EQ(copy->yang, 30.0f);
    EXPECT_EQ(copy->team, 4);
    EXPECT_EQ(copy->isScenery, 1);
    EXPECT_STRNE(copy->name, source->name);
    ASSERT_EQ(CountScripts(copy), 2);
    // Scripts keep their order and masks, but each is a new node whose caller is the copy and not
    // the source.
    KVE_scripter* s = copy->scripts;
    EXPECT_STREQ(s->signature, "spin.txt");
    EXPECT_EQ(s->eventMask, 2);
    EXPECT_EQ(s->caller, copy);
    EXPECT_STREQ(s->next->signature, "wave.txt");
    EXPECT_EQ(s->next->eventMask, 5);
    EXPECT_EQ(s->next->caller, copy);
    EXPECT_NE(s, source->scripts);
    // The copies run on the copy.
    selHuman = nullptr;
    // spin.txt runs "get me" under mask 2, so selHuman shows which object the copied script ran
    // for.
    ExecuteHumanScriptsForMask(copy, 2);
    EXPECT_EQ(selHuman, copy);
}

TEST_F(WorldInstructionTest, CloneWithoutObjectDoesNothing) {
    // The one object made here stays unselected, so clone has no source and the count must stay at
    // 1.
    Make("one.wtf");
    selHuman = nullptr;
    Exec("clone");
    EXPECT_EQ(selHuman, nullptr);
    EXPECT_EQ(CountObjects(), 1);
}

TEST_F(WorldInstructionTest, OffRemovesTheObjectAndStopsItsOwnScript) {
    human_being* a = Make("two.wtf", "a");
    human_being* b = Make("one.wtf", "b");
    ASSERT_TRUE(a && b);
    selHuman = a;
    // A bone is selected first so the test can see that off clears both bone selections along with
    // the object.
    Exec("bone \"arm\"");
    Exec("off");
    EXPECT_EQ(CountObjects(), 1);
    EXPECT_EQ(selHuman, nullptr);
    EXPECT_EQ(selBone, nullptr);
    EXPECT_EQ(gSelBone, nullptr);
    // Run from the console, off leaves levelChanged at 0. Only the in-script removal below sets
    // it.
    EXPECT_EQ(levelChanged, 0);

    // Removed by its own script: the rest of the pass does not run.
    KVE_scripter* s = NewKVEScript("get me\roff\rseti 1,5\r");
    // The script is attached by hand to b under mask 1 so that HandleHumanScriptsForMask(1) picks
    // it up.
    s->caller = b;
    s->eventMask = 1;
    b->scripts = s;
    R().ints[0] = 0;
    HandleHumanScriptsForMask(1);
    EXPECT_EQ(CountObjects(), 0);
    EXPECT_EQ(levelChanged, 1);
    // The removed object must not stay behind as the current script target.
    EXPECT_EQ(gHumanScriptTarget, nullptr);
    EXPECT_EQ(R().ints[0], 0);
}

TEST_F(WorldInstructionTest, ScriptAttachesRefreshesAndKeepsMasks) {
    WriteFile("ai.txt", "seti 1,1\n");
    WriteFile("UPPER.TXT", "seti 1,2\n");
    human_being* h = Make("one.wtf", "h");
    selHuman = h;
    // Without a mask argument, a new script keeps mask 0.
    Exec("script \"ai\"");  // a new object script keeps mask 0
    ASSERT_EQ(CountScripts(h), 1);
    EXPECT_EQ(h->scripts->eventMask, 0);
    // Naming a file already attached updates its mask in place rather than adding a second entry,
    // and a later call without a mask leaves 3 untouched.
    Exec("script \"ai.txt\",3");
    ASSERT_EQ(CountScripts(h), 1);
    EXPECT_EQ(h->scripts->eventMask, 3);
    Exec("script \"ai.txt\"");
    EXPECT_EQ(h->scripts->eventMask, 3);
    Exec("script \"UPPER.TXT\",1");  // any letter case counts as the extension
    ASSERT_EQ(CountScripts(h), 2);
    EXPECT_STREQ(h->scripts->next->signature, "UPPER.TXT");
    // With no arguments, script reads the name from string register 0 and the mask from ints[0].
    KVE_CopyString(R().strings[0], "ai");
    R().ints[0] = 8;
    Exec("script");
    EXPECT_EQ(h->scripts->eventMask, 8);

    selHuman = nullptr;
    // With no object selected, script attaches a game script instead. A path that climbs out of
    // the folder is refused with a console message, and nothing is added.
    Exec("script \"ai\"");
    EXPECT_EQ(CountGameScripts(), 1);
    Console().clear();
    Exec("script \"../ai\"");
    EXPECT_EQ(CountGameScripts(), 1);
    EXPECT_NE(Console().find("refused"), std::string::npos) << Console();
}

TEST_F(WorldInstructionTest, DeletescriptRemovesTheFirstMatchOfTheTarget) {
    WriteFile("a.txt", "\n");
    WriteFile("b.txt", "\n");
    human_being* h = Make("one.wtf", "h");
    selHuman = h;
    Exec("script \"a\",1");
    Exec("script \"b\",1");
    // A name that is not attached leaves both scripts in place.
    Exec("deletescript \"c.txt\"");
    EXPECT_EQ(CountScripts(h), 2);
    Exec("deletescript \"a.txt\"");
    ASSERT_EQ(CountScripts(h), 1);
    EXPECT_STREQ(h->scripts->signature, "b.txt");

    selHuman = nullptr;
    Exec("script \"a\"");
    Exec("script \"b\"");
    // With no object selected, deletescript works on the game scripts, whose list starts at
    // baseScript.next, and leaves the object's own list alone.
    KVE_CopyString(R().strings[0], "b.txt");
    Exec("deletescript");
    ASSERT_EQ(CountGameScripts(), 1);
    EXPECT_STREQ(baseScript.next->signature, "a.txt");
    EXPECT_EQ(CountScripts(h), 1);
}

TEST_F(WorldInstructionTest, AGameScriptThatDeletesItselfStopsAndTheNextOneRuns) {
    // The first script removes itself before its seti, so ints[0] stays 0 while "second" still
    // sets ints[1] to 2.
    WriteFile("first.txt", "deletescript \"first.txt\"\nseti 1,1\n");
    WriteFile("second.txt", "seti 2,2\n");
    Exec("script \"first\"");
    Exec("script \"second\"");
    R().ints[0] = R().ints[1] = 0;
    HandleGameScripts();
    EXPECT_EQ(R().ints[0], 0);
    EXPECT_EQ(R().ints[1], 2);
    ASSERT_EQ(CountGameScripts(), 1);
    EXPECT_STREQ(baseScript.next->signature, "second.txt");
}

TEST_F(WorldInstructionTest, AnObjectScriptThatDeletesItselfStopsAndTheOthersRun) {
    // "get me" makes h the target, so deletescript removes first.txt from h while it is running.
    WriteFile("first.txt", "get me\ndeletescript \"first.txt\"\nseti 1,1\n");
    WriteFile("second.txt", "seti 2,2\n");
    WriteFile("third.txt", "seti 3,7\n");
    human_being* h = Make("one.wtf", "h");
    human_being* other = Make("one.wtf", "other");
    ASSERT_TRUE(h && other);
    selHuman = h;
    Exec("script \"first\",1");
    Exec("script \"second\",1");
    selHuman = other;
    Exec("script \"third\",1");
    R().ints[0] = R().ints[1] = R().ints[2] = 0;
    HandleHumanScriptsForMask(1);
    // Deleting a script does not count as a level change, unlike an object removing itself with
    // off.
    EXPECT_EQ(levelChanged, 0) << Console();
    EXPECT_EQ(R().ints[0], 0);  // the rest of the deleted script did not run
    EXPECT_EQ(R().ints[1], 2);  // the object's next script did
    EXPECT_EQ(R().ints[2], 7);  // and so did the next object's
    ASSERT_EQ(CountScripts(h), 1);
    EXPECT_STREQ(h->scripts->signature, "second.txt");
}

}  // namespace
}  // namespace leveltest
