// The level folder's files: the tint file that is read, and the four files
// that saving writes (their exact bytes, and that a failed write leaves the
// old file as it was).
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include <dirent.h>

#include "level_fixture.h"
#include "models/KVE_ModelCache.h"
#include "shell/KVE_win_types.h"

namespace leveltest {
namespace {

// Adds nothing to LevelTest and only groups the tint cases.
class TintTest : public LevelTest {};

// LoadTintColor gives 0 only when the file is missing; text that holds no three numbers still
// gives 1, as "broken" and the empty file show, and then the tint RestartGame sets falls back to
// the base colours.
TEST_F(TintTest, ReadsTheThreeComponentsOrKeepsTheOldTint) {
    struct Case {
        const char* text;  // nullptr: no file
        int result;
        vector_type tint;
    } cases[] = {
        {"0.5, 0.25, 1.0\n", 1, {0.5f, 0.25f, 1.0f}},
        {"0.5,0.25,1.0", 1, {0.5f, 0.25f, 1.0f}},
        {nullptr, 0, {0.9f, 0.8f, 0.7f}},
        {"broken", 1, {0.9f, 0.8f, 0.7f}},
        {"", 1, {0.9f, 0.8f, 0.7f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(no file)");
        // The base colours are reset on each pass so a case that falls back cannot inherit a tint
        // that an earlier case read.
        baseCol1 = 0.9f, baseCol2 = 0.8f, baseCol3 = 0.7f;
        // The file is removed first so the no-file case really has none left over from the case
        // before it.
        std::remove("lvl/tint");
        if (c.text) WriteFile("lvl/tint", c.text);
        EXPECT_EQ(LoadTintColor("lvl/tint"), c.result);
        // Zeroing the tint means the checks below can only pass if RestartGame itself set the
        // tint.
        tintColor = {0, 0, 0};
        KVE_CopyString(currentLevelFolder, "lvl/");
        // RestartGame reads the tint from currentLevelFolder, so the folder is set just before the
        // call.
        RestartGame();
        EXPECT_FLOAT_EQ(tintColor.x, c.tint.x);
        EXPECT_FLOAT_EQ(tintColor.y, c.tint.y);
        EXPECT_FLOAT_EQ(tintColor.z, c.tint.z);
    }
}

// Each save test starts with an empty "lvl" folder inside the fresh game folder; if the folder
// cannot be made, the test stops.
class SaveTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        ASSERT_EQ(mkdir("lvl", 0755), 0);
    }
    // Names starting with '.' are left out, which covers "." and "..". The list is sorted so
    // comparisons do not depend on readdir's order, and a missing folder gives an empty list.
    static std::vector<std::string> FilesIn(const char* dir) {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir)) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.') names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Appends at the tail of the object's script list, so saving writes "door.txt" before
    // "scripts/open.txt", as the expected person line shows.
    static void AddScript(human_being* h, const char* signature, long mask) {
        KVE_scripter* s = NewKVEScript("");
        KVE_CopyString(s->signature, signature);
        s->eventMask = mask;
        s->caller = h;
        KVE_scripter** link = &h->scripts;
        while (*link) link = &(*link)->next;
        *link = s;
    }
};

// Objects marked saveAsLevelModel go to "level models" instead of "person". An object with an
// empty name gets no name field, and the person file's last line has no line end because its last
// object is written.
TEST_F(SaveTest, WritesTheFourFilesByteForByte) {
    human_being* a = Make("one.wtf", "door7");
    human_being* b = Make("two.wtf");
    human_being* c = Make("one.wtf");
    ASSERT_TRUE(a && b && c);
    a->xpos = 1.5f, a->ypos = -2.0f, a->zpos = 3.25f, a->yang = 90.0f;
    a->team = 3, a->objectType = 2, a->extra->tempf[0] = 150.0f;
    AddScript(a, "door.txt", 1);
    AddScript(a, "scripts/open.txt", 6);
    b->saveAsLevelModel = 1;
    b->xpos = 4.0f, b->zang = 45.0f;
    // With the name emptied, c's line ends right after its last number.
    c->name[0] = '\0';
    playerPos = {1.0f, 2.0f, 3.0f};
    updownangle = 10.0f, viewangle = 20.0f, zangle = 30.0f;
    tintColor = {0.5f, 0.25f, 1.0f};
    // A Roverude model of the model list: its line comes before the objects'.
    InitModelCache();
    // A model in the cache list is written to "level models" before the objects' lines, ending
    // with its scal of 2.5.
    roverude_model* level = new roverude_model{};
    KVE_CopyString(level->signature, "hall.txt");
    level->position = {1.0f, 2.0f, -3.0f};
    level->angles = {0.0f, 180.0f, 0.0f};
    level->scal = 2.5f;
    // InitModelCache runs first so that baseMesh can be followed here.
    baseMesh->next = level;

    SaveChangesToLevelFiles("lvl/");

    EXPECT_EQ(ReadFile("lvl/person"),
              "one.wtf,1.500000,-2.000000,3.250000,0.000000,90.000000,0.000000,3,2,0,150.000000,door7,"
              "\"door.txt\",1,\"scripts/open.txt\",6\n"
              "one.wtf,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0,1,2,100.000000");
    EXPECT_EQ(ReadFile("lvl/starting"), "1.000000\n2.000000\n3.000000\n10.000000\n20.000000\n30.000000\n");
    EXPECT_EQ(ReadFile("lvl/level models"),
              "hall.txt,1.000000,2.000000,-3.000000,0.000000,180.000000,0.000000,2.500000\n"
              "two.wtf,4.000000,0.000000,0.000000,0.000000,0.000000,45.000000,100.000000\n");
    EXPECT_EQ(ReadFile("lvl/tint"), "0.500000, 0.250000, 1.000000\n");
    EXPECT_EQ(FilesIn("lvl"), (std::vector<std::string>{"level models", "person", "starting", "tint"}));
    // A save that succeeds prints nothing to the console.
    EXPECT_EQ(Console(), "");
}

// Because "kept" goes to "level models", the person file holds only the line for "first". The only
// '\n' in it is the last character.
TEST_F(SaveTest, PersonFileEndsWithALineEndOnlyWhenTheLastObjectIsNotWritten) {
    human_being* a = Make("one.wtf", "first");
    human_being* b = Make("one.wtf", "kept");
    ASSERT_TRUE(a && b);
    b->saveAsLevelModel = 1;
    SaveChangesToLevelFiles("lvl/");
    const std::string person = ReadFile("lvl/person");
    ASSERT_FALSE(person.empty());
    EXPECT_EQ(person.back(), '\n');
    EXPECT_EQ(person.find('\n'), person.size() - 1);
}

// The old file is 500 bytes, far longer than the new one, so exact equality shows no old tail
// survives; mode 0640 must also be the same after the replace.
TEST_F(SaveTest, ReplacesLongerOldFilesCompletelyAndKeepsTheirPermissions) {
    WriteFile("lvl/starting", std::string(500, 'x'));
    ASSERT_EQ(chmod("lvl/starting", 0640), 0);
    SaveChangesToLevelFiles("lvl/");
    EXPECT_EQ(ReadFile("lvl/starting"), "0.000000\n0.000000\n0.000000\n0.000000\n0.000000\n0.000000\n");
    struct stat st;
    ASSERT_EQ(stat("lvl/starting", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// With an empty path, neither the game folder (only Models and lvl) nor lvl gains a file.
TEST_F(SaveTest, AnEmptyFolderPathWritesNothing) {
    SaveChangesToLevelFiles("");
    EXPECT_EQ(FilesIn("."), (std::vector<std::string>{"Models", "lvl"}));
    EXPECT_TRUE(FilesIn("lvl").empty());
}

// The report names the path, the folder and its contents stay as they were, and tint is still
// replaced. The file list shows no extra entries in lvl.
TEST_F(SaveTest, AFileThatCannotBeReplacedIsReportedAndTheOthersAreStillWritten) {
    // "person" is a folder here, so the finished file cannot be renamed over it.
    ASSERT_EQ(mkdir("lvl/person", 0755), 0);
    WriteFile("lvl/person/keep", "kept");
    WriteFile("lvl/tint", "old tint");
    tintColor = {1, 1, 1};
    SaveChangesToLevelFiles("lvl/");
    EXPECT_NE(Console().find("//Could not save \"lvl/person\""), std::string::npos) << Console();
    EXPECT_EQ(ReadFile("lvl/person/keep"), "kept");
    EXPECT_EQ(ReadFile("lvl/tint"), "1.000000, 1.000000, 1.000000\n");
    // No half-written temporary file stays behind.
    EXPECT_EQ(FilesIn("lvl"), (std::vector<std::string>{"level models", "person", "starting", "tint"}));
}

// Each of the four names must show up in a report, so one failure does not stop the writing of the
// other files.
TEST_F(SaveTest, AMissingFolderIsReportedForEveryFile) {
    SaveChangesToLevelFiles("nowhere/");
    for (const char* name : {"person", "starting", "level models", "tint"})
        EXPECT_NE(Console().find(std::string("\"nowhere/") + name + "\""), std::string::npos) << name;
}

// "save" takes its folder from currentLevelFolder and returns " // Saved changes." as its result
// text.
TEST_F(SaveTest, SaveInstructionSavesIntoTheCurrentLevelFolder) {
    KVE_CopyString(currentLevelFolder, "lvl/");
    tintColor = {0.5f, 0.5f, 0.5f};
    EXPECT_EQ(ExecResult("save"), " // Saved changes.");
    EXPECT_EQ(ReadFile("lvl/tint"), "0.500000, 0.500000, 0.500000\n");
}

}  // namespace
}  // namespace leveltest
