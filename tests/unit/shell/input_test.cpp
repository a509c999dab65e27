// The key map's frame-to-frame edges, the mapping of SDL keys onto the
// scripts' virtual keys, the key and click instructions, and the mouse view.
#include <SDL.h>

#include <cmath>

#include "shell_fixture.h"

namespace {
class KeyMapTest : public ShellTest {
protected:
    // One update: poll, let the scripts look, end the frame.
    void Frame() {
        Poll();
        EndFrame();
    }
};
}  // namespace

// Both events reach the platform before the same poll, yet that poll still reports the key as down
// and newly pressed, so a tap shorter than one frame is not lost.
TEST_F(KeyMapTest, PressAndReleaseBetweenTwoPollsStillShowsDown) {
    KVE_PlatformKey('A', true);
    KVE_PlatformKey('A', false);
    Poll();
    EXPECT_TRUE(IsKeyDown('A'));
    EXPECT_EQ(IsKeyDownNow('A'), 1);
    EndFrame();
    // The second poll comes after the end of the frame in which the key was seen down, so it shows
    // the release as a released edge and the key no longer held.
    Poll();
    EXPECT_FALSE(IsKeyDown('A'));
    EXPECT_EQ(ReleasedKey('A'), 1);
}

TEST_F(KeyMapTest, PressedAndReleasedAreTrueForExactlyOneFrame) {
    KVE_PlatformKey(kVK_Return, true);
    int pressedFrames = 0, releasedFrames = 0, heldFrames = 0;
    for (int frame = 0; frame < 6; ++frame) {
        // The release lands before the fourth poll, so frames 0 to 2 see the key held, the pressed
        // edge shows only in frame 0 and the released edge only in frame 3, while frames 4 and 5
        // show nothing; that gives the counts 1, 1 and 3 below.
        if (frame == 3) KVE_PlatformKey(kVK_Return, false);
        Poll();
        pressedFrames += IsKeyDownNow(kVK_Return);
        releasedFrames += ReleasedKey(kVK_Return);
        heldFrames += IsKeyDown(kVK_Return) ? 1 : 0;
        EndFrame();
    }
    EXPECT_EQ(pressedFrames, 1);
    EXPECT_EQ(releasedFrames, 1);
    EXPECT_EQ(heldFrames, 3);
}

// Only the right shift and the left control are pressed, yet the generic Shift and Control keys
// read as down; Menu stays up because nothing maps onto it.
TEST_F(KeyMapTest, EitherShiftOrControlCountsAsTheGenericKey) {
    KVE_PlatformKey(kVK_RShift, true);
    KVE_PlatformKey(kVK_LControl, true);
    Poll();
    EXPECT_TRUE(IsKeyDown(kVK_Shift));
    EXPECT_TRUE(IsKeyDown(kVK_Control));
    EXPECT_FALSE(IsKeyDown(kVK_Menu));
}

// Codes outside the key table, here 300, -1, -5 and 256, are taken by the platform call and read
// back as 0 by every query.
TEST_F(KeyMapTest, OutOfRangeKeysAreNeverDown) {
    KVE_PlatformKey(300, true);
    KVE_PlatformKey(-1, true);
    Poll();
    EXPECT_EQ(IsKeyDown(300), 0);
    EXPECT_EQ(IsKeyDownNow(-5), 0);
    EXPECT_EQ(ReleasedKey(256), 0);
}

// Platform button 0 reads as the left button and platform button 2 as the middle one; the right
// button stays up because platform button 1 is never pressed.
TEST_F(KeyMapTest, MouseButtonsAreVirtualKeysOneTwoAndFour) {
    KVE_PlatformMouseButton(0, true);
    KVE_PlatformMouseButton(2, true);
    Poll();
    EXPECT_TRUE(IsKeyDown(kVK_LButton));
    EXPECT_FALSE(IsKeyDown(kVK_RButton));
    EXPECT_TRUE(IsKeyDown(kVK_MButton));
}

TEST(KeyNumbering, SdlKeysAndNamesMapOntoVirtualKeys) {
    struct Case {
        const char* name;
        int vk;
    };
    const Case cases[] = {
        {"A", 'A'},         {"z", 'Z'},         {"0", '0'},           {"9", '9'},
        {"Return", 13},     {"Escape", 27},     {"Left Shift", 160},  {"Right Ctrl", 163},
        {"CapsLock", 20},   {"Space", 32},      {"Left", 37},         {"Down", 40},
        {"F1", 112},        {"F12", 123},       {"Keypad 5", 101},    {"Keypad Enter", 13},
        {"Backspace", 8},   {"Tab", 9},         {"Delete", 46},       {"NoSuchKey", 0},
    };
    // A lower-case name gives the same key as the upper-case letter, the keypad Enter shares
    // Return's code, and a name with no match gives 0.
    for (const Case& c : cases) EXPECT_EQ(KVE_VirtualKeyFromName(c.name), c.vk) << c.name;
}

TEST(KeyNumbering, SpecialScriptCodesConvertToVirtualKeys) {
    // Each row pairs a script code with the virtual key expected for it; 60 and 0 have no
    // conversion and give 0.
    const int table[][2] = {{36, 13}, {76, 13}, {53, 27}, {56, 16}, {57, 20}, {58, 21}, {59, 17}, {60, 0}, {0, 0}};
    for (const auto& row : table) EXPECT_EQ(ConvertSpecialMacToWinKey((char)row[0]), row[1]) << row[0];
}

// ---------------------------------------------------------------------------
// key and click
// ---------------------------------------------------------------------------

namespace {
class InputInstructionTest : public KeyMapTest {
protected:
    // The instructions take a writable parameter string, so the literal is copied into a local
    // 128-byte buffer first; any word other than "key" runs click, and no result buffer is passed.
    static void Run(const char* word, const char* parms) {
        char p[128];
        KVE_CopyString(p, parms);
        if (std::string(word) == "key")
            kveinstr_key(p, nullptr);
        else
            kveinstr_click(p, nullptr);
    }
    // Script registers are numbered from 1, so B(1) reads bools[0].
    static int B(int n) { return gScriptVars.bools[n - 1]; }
};
}  // namespace

TEST_F(InputInstructionTest, KeyFieldFormsNameTheSameKey) {
    KVE_PlatformKey('A', true);
    Poll();
    // Each form writes its own register: a quoted letter in either case and the codes 97 and 65
    // all name A, which after the single poll is both newly down and held.
    const char* forms[] = {"\"a,1,n", "\"A,2,n", "97,3,h", "65,4", "\"a,5,o"};
    for (const char* f : forms) Run("key", f);
    EXPECT_EQ(B(1), 1);
    EXPECT_EQ(B(2), 1);
    EXPECT_EQ(B(3), 1);
    EXPECT_EQ(B(4), 1);  // no mode: held
    EXPECT_EQ(B(5), 0);  // not released
}

TEST_F(InputInstructionTest, SpecialKeyNumbersGoThroughTheConversion) {
    KVE_PlatformKey(kVK_Return, true);
    KVE_PlatformKey(kVK_LShift, true);
    Poll();
    // A leading % sends the number through ConvertSpecialMacToWinKey: 36 becomes 13 and 56 becomes
    // 16, both held through Return and the left shift, while 53 becomes 27, which is not down.
    Run("key", "%36,1,h");
    Run("key", "%56,2,h");
    Run("key", "%53,3,h");
    EXPECT_EQ(B(1), 1);
    EXPECT_EQ(B(2), 1);
    EXPECT_EQ(B(3), 0);
}

TEST_F(InputInstructionTest, BadKeyFieldsAndRegistersChangeNothing) {
    KVE_PlatformKey('A', true);
    Poll();
    // Every register is set to 7 first, so a write of either 0 or 1 by any bad form shows up in
    // the check below.
    for (int i = 0; i < kRegisterCount; ++i) gScriptVars.bools[i] = 7;
    Run("key", "\"abc,1,h");  // field longer than 3 characters
    Run("key", "9999,1,h");   // not a character code
    Run("key", "\"a,17,h");   // register outside the bank
    // Registers start at 1, so 0 lies outside the bank as well.
    Run("key", "\"a,0,h");
    Run("key", "");
    for (int i = 0; i < kRegisterCount; ++i) EXPECT_EQ(gScriptVars.bools[i], 7) << i;
}

// Click reads gMouseButtons and gOldMouseButtons directly, so each frame is set up by hand without
// polling.
TEST_F(InputInstructionTest, ClickModesFollowTheLeftButtonAcrossFrames) {
    // Frame 1: the button goes down.
    gMouseButtons[0] = 1;
    gOldMouseButtons[0] = 0;
    Run("click", "2,n");
    Run("click", "3,o");
    // With no parameters the result goes to register 1, which reads 1 while the button is down.
    Run("click", "");
    EXPECT_EQ(B(2), 1);
    EXPECT_EQ(B(3), 0);
    EXPECT_EQ(B(1), 1);
    // Frame 2: still down.
    gOldMouseButtons[0] = 1;
    Run("click", "2,n");
    EXPECT_EQ(B(2), 0);
    // Frame 3: released.
    gMouseButtons[0] = 0;
    Run("click", "3,o");
    EXPECT_EQ(B(3), 1);

    // The result buffer starts with the instruction word, and click appends the outcome as a
    // trailing comment; here the button is up, so held mode gives false.
    char result[kResultBufferSize] = "click";
    char parms[] = "4,h";
    kveinstr_click(parms, result);
    EXPECT_STREQ(result, "click // false");
}

// ---------------------------------------------------------------------------
// Mouse view
// ---------------------------------------------------------------------------

namespace {
class MouseViewTest : public ShellTest {
protected:
    // The setup uses a 640 by 480 screen centred on 320,240, with the last point at the centre and
    // mouse view on both now and in the previous frame, so the first move turns at once.
    void SetUp() override {
        ShellTest::SetUp();
        screenRect = {0, 0, 640, 480};
        startLoc = {320, 240};
        doMouseView = 1;
        oldDoMouseView = 1;
        mouseViewLastX = 320;
        mouseViewLastY = 240;
        gOldTime = 1000;
        gCurrentTime = 1020;  // a 20 ms frame
    }
    static void MoveTo(int x, int y) {
        gMouseLoc = {x, y};
        ApplyMouseView();
    }
};
}  // namespace

TEST_F(MouseViewTest, TenPixelsRightInTwentyMillisecondsTurnsOnePointFourDegrees) {
    MoveTo(330, 240);
    EXPECT_NEAR(viewangle, 1.4f, 1e-5);
    EXPECT_NEAR(updownangle, 0.0f, 1e-6);
    EXPECT_EQ(mouseViewLastX, 330);
}

TEST_F(MouseViewTest, TiltStaysWithinNinetyDegrees) {
    updownangle = 85.0f;
    mouseViewLastY = 100;
    // 85 + 42 = 127 is clamped to 90, and on the way up -85 - 42 is clamped to -90.
    MoveTo(320, 400);  // 300 px down: +42 degrees
    EXPECT_EQ(updownangle, 90.0f);
    updownangle = -85.0f;
    mouseViewLastY = 400;
    MoveTo(320, 100);
    EXPECT_EQ(updownangle, -90.0f);
}

TEST_F(MouseViewTest, SwitchingOnSettlesFirstWithoutTurning) {
    // Mouse view was off in the previous frame, so this call only takes up the cursor; viewangle
    // stays 0 although the cursor lies 230 px from the stored x.
    oldDoMouseView = 0;
    mouseViewLastX = 100;
    MoveTo(330, 240);
    EXPECT_EQ(viewangle, 0.0f);
    EXPECT_EQ(mouseViewSettling, 0);  // the cursor moved away from the last point
}

TEST_F(MouseViewTest, CursorNearAnEdgeIsMovedBackToTheCentre) {
    struct Case {
        int x, y;
        bool recentred;
    };
    const Case cases[] = {{600, 240, true}, {40, 240, true}, {320, 20, true}, {320, 440, true}, {330, 250, false}};
    for (const Case& c : cases) {
        // The last point is set to the cursor so that no turn happens, and settling is cleared so
        // any 1 seen below comes from this call.
        mouseViewLastX = c.x;
        mouseViewLastY = c.y;
        mouseViewSettling = 0;
        MoveTo(c.x, c.y);
        Point cursor;
        // The platform cursor is read back as well, to show that the recentring reached it and not
        // only gMouseLoc.
        KVE_GetCursorPos(&cursor);
        if (c.recentred) {
            EXPECT_EQ(gMouseLoc.x, 320) << c.x << "," << c.y;
            EXPECT_EQ(gMouseLoc.y, 240);
            EXPECT_EQ(cursor.x, 320);
            EXPECT_EQ(mouseViewLastX, 320);
            EXPECT_EQ(mouseViewSettling, 1);
        } else {
            EXPECT_EQ(mouseViewLastX, c.x);
            EXPECT_EQ(mouseViewSettling, 0);
        }
    }
}

TEST_F(MouseViewTest, OffDoesNothing) {
    // With mouse view off, even a move near the corner leaves the angle and the last point
    // untouched.
    doMouseView = 0;
    MoveTo(600, 470);
    EXPECT_EQ(viewangle, 0.0f);
    EXPECT_EQ(mouseViewLastX, 320);
}
