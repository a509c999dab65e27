// Gamepads through SDL's virtual joystick, as the main loop takes their
// events: plugged in while running, the default buttons and the left stick
// acting as keys, a "controls" file changing the mapping with bad lines
// reported, and unplugging letting go of what was held.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "player_window.h"
#include "script/KVE_Scripts.h"
#include "temp_game_folder.h"

namespace {
using kvetest::Console;

class GamepadTest : public kvetest::EngineTest {
protected:
    void SetUp() override {
        kvetest::EngineTest::SetUp();
        ASSERT_TRUE(PlayerWindow::Open(320, 240));
        ASSERT_TRUE(KVE_StartGamepads()) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        if (joy_) SDL_JoystickClose(joy_);
        if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
        KVE_PumpEvents();
        KVE_StopGamepads();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        kvetest::EngineTest::TearDown();
    }
    // Plugs in a virtual pad with the standard buttons and axes.
    void PlugIn() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        device_ = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(device_, 0) << SDL_GetError();
        joy_ = SDL_JoystickOpen(device_);
        ASSERT_NE(joy_, nullptr) << SDL_GetError();
        Frame();
    }
    void Button(SDL_GameControllerButton b, bool down) {
        ASSERT_EQ(0, SDL_JoystickSetVirtualButton(joy_, b, down ? 1 : 0));
    }
    void Axis(SDL_GameControllerAxis a, Sint16 v) { ASSERT_EQ(0, SDL_JoystickSetVirtualAxis(joy_, a, v)); }
    // One frame's input: the events pumped, the key map polled.
    static void Frame() {
        SaveOldKeys();
        SDL_JoystickUpdate();
        KVE_PumpEvents();
        GetAllKeys();
    }
    int device_ = -1;
    SDL_Joystick* joy_ = nullptr;
};
}  // namespace

TEST_F(GamepadTest, DefaultButtonsAndTheLeftStickAreKeys) {
    KVE_LoadGamepadControls("/no/such/controls");
    PlugIn();
    struct Case {
        SDL_GameControllerButton button;
        int key;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, kVK_Up},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kVK_Down},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kVK_Left},   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kVK_Right},
        {SDL_CONTROLLER_BUTTON_A, kVK_Space},          {SDL_CONTROLLER_BUTTON_B, kVK_Return},
        {SDL_CONTROLLER_BUTTON_START, kVK_Return},     {SDL_CONTROLLER_BUTTON_BACK, kVK_Escape},
    };
    for (const Case& c : cases) {
        Button(c.button, true);
        Frame();
        EXPECT_EQ(IsKeyDownNow(c.key), 1) << c.button;
        Button(c.button, false);
        Frame();
        EXPECT_EQ(ReleasedKey(c.key), 1) << c.button;
    }
    // The stick presses its direction when leaning far enough, and lets go
    // only when it is back near the middle.
    Axis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
    Frame();
    EXPECT_EQ(IsKeyDown(kVK_Left), 1);
    EXPECT_EQ(IsKeyDown(kVK_Right), 0);
    Axis(SDL_CONTROLLER_AXIS_LEFTX, -14000);
    Frame();
    EXPECT_EQ(IsKeyDown(kVK_Left), 1);
    Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    Axis(SDL_CONTROLLER_AXIS_LEFTY, 30000);
    Frame();
    EXPECT_EQ(IsKeyDown(kVK_Left), 0);
    EXPECT_EQ(IsKeyDown(kVK_Down), 1);

    // Unplugged while the stick leans: the key is let go.
    SDL_JoystickClose(joy_);
    joy_ = nullptr;
    ASSERT_EQ(0, SDL_JoystickDetachVirtual(device_));
    device_ = -1;
    Frame();
    EXPECT_EQ(ReleasedKey(kVK_Down), 1);
}

TEST_F(GamepadTest, ControlsFileChangesTheMapping) {
    kvetest::TempFolder folder;
    ASSERT_TRUE(folder.Make("kve_pad_"));
    const std::string path = folder.Write("controls",
                                          "# my pad\n"
                                          "south Left Shift\n"
                                          "B none\n"
                                          "leftshoulder Q\n"
                                          "wheel Space\n"
                                          "start NoSuchKey\n"
                                          "back\n");
    Console().clear();
    KVE_LoadGamepadControls(path.c_str());
    EXPECT_EQ("//controls line 5: unknown button\n"
              "//controls line 6: unknown key name\n"
              "//controls line 7: expected BUTTON KEYNAME\n",
              Console());
    PlugIn();
    struct Case {
        SDL_GameControllerButton button;
        int key;  // 0: none
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_A, kVK_LShift},
        {SDL_CONTROLLER_BUTTON_B, 0},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 'Q'},
        {SDL_CONTROLLER_BUTTON_START, kVK_Return},  // bad lines keep the default
    };
    for (const Case& c : cases) {
        Button(c.button, true);
        Frame();
        int down = 0;
        for (int k = 1; k < kKeyMapSize; ++k) down += IsKeyDown(k) ? 1 : 0;
        if (c.key) {
            EXPECT_EQ(IsKeyDown(c.key), 1) << c.button;
        } else {
            EXPECT_EQ(down, 0) << c.button;
        }
        Button(c.button, false);
        Frame();
    }
}
