// The window's events as the main loop takes them: keys and buttons reach
// the key map, the cursor follows the pointer, a resize rebuilds the
// viewport, and closing the window or a quit request ends the loop.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "player_window.h"
#include <cstring>

#include "script/KVE_Scripts.h"
#include "shell/KVE_Frame.h"

namespace {
// The shared window is opened, and the SDL queue is flushed before and after each test so that no
// event carries over between tests.
class WindowEventTest : public kvetest::EngineTest {
protected:
    void SetUp() override {
        kvetest::EngineTest::SetUp();
        ASSERT_TRUE(PlayerWindow::Open(320, 240));
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        kvetest::EngineTest::TearDown();
    }
    // SDL_PushEvent returns 1 once the event is queued.
    static void Push(SDL_Event ev) { ASSERT_EQ(SDL_PushEvent(&ev), 1); }
    // A non-zero repeat marks the event as an auto-repeat of a held key.
    static SDL_Event Key(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
        SDL_Event ev{};
        ev.type = type;
        ev.key.keysym.sym = sym;
        ev.key.repeat = repeat;
        return ev;
    }
};
}  // namespace

TEST_F(WindowEventTest, KeysAndButtonsReachTheKeyMap) {
    Push(Key(SDL_KEYDOWN, SDLK_a));
    Push(Key(SDL_KEYUP, SDLK_a));
    Push(Key(SDL_KEYDOWN, SDLK_ESCAPE));
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_LEFT;
    button.button.x = 12;
    button.button.y = 34;
    Push(button);
    KVE_PumpEvents();
    GetAllKeys();
    // A key pressed and let go within one frame still counts as pressed on that frame's poll.
    EXPECT_EQ(IsKeyDownNow('A'), 1);  // pressed and released before the poll
    EXPECT_EQ(IsKeyDown(kVK_Escape), 1);
    EXPECT_EQ(IsKeyDown(kVK_LButton), 1);
    Point p;
    KVE_GetCursorPos(&p);
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 34);
    // This frame becomes the previous one, so the next poll measures new presses and releases
    // against it.
    SaveOldKeys();

    // A held key's repeats are no new presses.
    Push(Key(SDL_KEYDOWN, SDLK_ESCAPE, 1));
    KVE_PumpEvents();
    GetAllKeys();
    EXPECT_EQ(IsKeyDown(kVK_Escape), 1);
    // The auto-repeat keeps Escape down but does not count as a new press, and 'A', with no event,
    // reads as up.
    EXPECT_EQ(IsKeyDownNow(kVK_Escape), 0);
    EXPECT_EQ(IsKeyDown('A'), 0);
}

namespace {
SDL_Event Resize(int w, int h) {
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    ev.window.data1 = w;
    ev.window.data2 = h;
    return ev;
}
}  // namespace

TEST_F(WindowEventTest, ResizeRebuildsTheViewportAndTheScreen) {
    Push(Resize(200, 0));  // a height of 0 is taken as 1
    KVE_PumpEvents();
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 200);
    EXPECT_EQ(vp[3], 1);

    // The screen the game sees (mouse view edges, the pick ray) is the
    // window's new size, and its centre moves with it.
    Push(Resize(400, 100));
    KVE_PumpEvents();
    // The screen rectangle follows the new size, and its centre is 400 / 2 = 200 across and 100 /
    // 2 = 50 down.
    EXPECT_EQ(screenRect.right, 400);
    EXPECT_EQ(screenRect.bottom, 100);
    EXPECT_EQ(startLoc.x, 200);
    EXPECT_EQ(startLoc.y, 50);
    float m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    // In a perspective matrix m[5] / m[0] equals the aspect ratio, here 400 / 100 = 4.
    EXPECT_NEAR(m[5] / m[0], 4.0f, 1e-4);  // perspective of aspect 4
    EXPECT_EQ(m[11], -1.0f);
}

// With isometric limits of -10..10 and -5..5, m[0] = 2 / 20 = 0.1 and m[5] = 2 / 10 = 0.2. After
// the resize the GL matrix still equals Matrix_3D.
TEST_F(WindowEventTest, ResizeKeepsAnOrthographicView) {
    gIsoSizes[0] = -10;
    gIsoSizes[1] = 10;
    gIsoSizes[2] = -5;
    gIsoSizes[3] = 5;
    LoadOrthographicProjection();
    Push(Resize(300, 200));
    KVE_PumpEvents();
    EXPECT_EQ(gIsometricView, 1);
    float m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_NEAR(m[0], 0.1f, 1e-6);  // 2 / (right - left)
    EXPECT_NEAR(m[5], 0.2f, 1e-6);
    EXPECT_EQ(m[11], 0.0f);  // not a perspective
    EXPECT_EQ(std::memcmp(m, Matrix_3D, sizeof m), 0);
    // The perspective is restored because the projection is global GL state.
    LoadPerspectiveProjection();
}

TEST_F(WindowEventTest, WheelTurnsArePressesOfTheirOwnCodesForOneFrame) {
    struct Case {
        int y;
        Uint32 direction;
        int code;
    };
    // With a normal direction, a positive y is wheel-up and a negative one wheel-down; a flipped
    // direction swaps them.
    const Case cases[] = {
        {1, SDL_MOUSEWHEEL_NORMAL, kVK_WheelUp},
        {-2, SDL_MOUSEWHEEL_NORMAL, kVK_WheelDown},
        {1, SDL_MOUSEWHEEL_FLIPPED, kVK_WheelDown},
    };
    for (const Case& c : cases) {
        SDL_Event ev{};
        ev.type = SDL_MOUSEWHEEL;
        ev.wheel.y = c.y;
        ev.wheel.direction = c.direction;
        Push(ev);
        KVE_PumpEvents();
        GetAllKeys();
        EXPECT_EQ(IsKeyDownNow(c.code), 1) << c.y;
        EXPECT_EQ(IsKeyDown(c.code == kVK_WheelUp ? kVK_WheelDown : kVK_WheelUp), 0) << c.y;
        SaveOldKeys();
        // A second poll with no new event shows the wheel code as released, so a turn lasts one
        // frame.
        GetAllKeys();
        EXPECT_EQ(IsKeyDown(c.code), 0) << c.y;
        EXPECT_EQ(ReleasedKey(c.code), 1) << c.y;
        SaveOldKeys();
    }
}

// Losing focus must release a held key and a held mouse button, or they would stay down with no
// key-up event to clear them.
TEST_F(WindowEventTest, FocusLossReleasesHeldKeysAndButtons) {
    Push(Key(SDL_KEYDOWN, SDLK_LEFT));
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_RIGHT;
    Push(button);
    KVE_PumpEvents();
    GetAllKeys();
    ASSERT_EQ(IsKeyDown(kVK_Left), 1);
    ASSERT_EQ(IsKeyDown(kVK_RButton), 1);
    SaveOldKeys();
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Push(focus);
    KVE_PumpEvents();
    GetAllKeys();
    EXPECT_EQ(ReleasedKey(kVK_Left), 1);
    EXPECT_EQ(ReleasedKey(kVK_RButton), 1);
}

TEST_F(WindowEventTest, AltEnterIsNotAReturnForTheGame) {
    SDL_Event down = Key(SDL_KEYDOWN, SDLK_RETURN);
    down.key.keysym.mod = KMOD_LALT;
    SDL_Event up = Key(SDL_KEYUP, SDLK_RETURN);
    up.key.keysym.mod = KMOD_LALT;
    // Alt with Return is held back from the key map; plain Return afterwards reaches it.
    const bool before = fullscreen;
    Push(down);
    Push(up);
    KVE_PumpEvents();
    GetAllKeys();
    EXPECT_EQ(IsKeyDown(kVK_Return), 0);
    EXPECT_EQ(fullscreen, before);  // no switch in a headless window
    Push(Key(SDL_KEYDOWN, SDLK_RETURN));
    KVE_PumpEvents();
    GetAllKeys();
    EXPECT_EQ(IsKeyDown(kVK_Return), 1);
}

TEST_F(WindowEventTest, ClosingTheWindowOrQuittingEndsTheLoop) {
    for (Uint32 kind : {(Uint32)SDL_WINDOWEVENT, (Uint32)SDL_QUIT}) {
        // doIdle is set again on each pass, so that a window close and a quit request are checked
        // separately.
        doIdle = 1;
        SDL_Event ev{};
        ev.type = kind;
        if (kind == SDL_WINDOWEVENT) ev.window.event = SDL_WINDOWEVENT_CLOSE;
        Push(ev);
        KVE_PumpEvents();
        EXPECT_EQ(doIdle, 0) << kind;
    }
}
