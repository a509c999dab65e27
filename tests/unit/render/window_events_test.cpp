// The window's events as the main loop takes them: keys and buttons reach
// the key map, the cursor follows the pointer, a resize rebuilds the
// viewport, and closing the window or a quit request ends the loop.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "player_window.h"
#include "script/KVE_Scripts.h"

namespace {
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
    static void Push(SDL_Event ev) { ASSERT_EQ(SDL_PushEvent(&ev), 1); }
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
    EXPECT_EQ(IsKeyDownNow('A'), 1);  // pressed and released before the poll
    EXPECT_EQ(IsKeyDown(kVK_Escape), 1);
    EXPECT_EQ(IsKeyDown(kVK_LButton), 1);
    Point p;
    KVE_GetCursorPos(&p);
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 34);
    SaveOldKeys();

    // A held key's repeats are no new presses.
    Push(Key(SDL_KEYDOWN, SDLK_ESCAPE, 1));
    KVE_PumpEvents();
    GetAllKeys();
    EXPECT_EQ(IsKeyDown(kVK_Escape), 1);
    EXPECT_EQ(IsKeyDownNow(kVK_Escape), 0);
    EXPECT_EQ(IsKeyDown('A'), 0);
}

TEST_F(WindowEventTest, ResizeRebuildsTheViewport) {
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    ev.window.data1 = 200;
    ev.window.data2 = 0;  // a height of 0 is taken as 1
    Push(ev);
    KVE_PumpEvents();
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 200);
    EXPECT_EQ(vp[3], 1);
    EXPECT_EQ(startLoc.x, 160);  // the centre of the screen rectangle
    EXPECT_EQ(startLoc.y, 120);
}

TEST_F(WindowEventTest, ClosingTheWindowOrQuittingEndsTheLoop) {
    for (Uint32 kind : {(Uint32)SDL_WINDOWEVENT, (Uint32)SDL_QUIT}) {
        doIdle = 1;
        SDL_Event ev{};
        ev.type = kind;
        if (kind == SDL_WINDOWEVENT) ev.window.event = SDL_WINDOWEVENT_CLOSE;
        Push(ev);
        KVE_PumpEvents();
        EXPECT_EQ(doIdle, 0) << kind;
    }
}
