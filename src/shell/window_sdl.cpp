// The window and its OpenGL context on SDL2: creation with the pixel format
// the engine asks for (as far as SDL offers it), full screen or windowed,
// destruction in reverse order, the event handling that feeds the polled
// input state, the cursor, and the message boxes of the window code.
#include <SDL.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "script/KVE_Scripts.h"
#include "shell/KVE_Frame.h"
#include "shell/KVE_win_types.h"

bool fullscreen = true;
bool active = true;
bool gHeadless = false;

namespace {
SDL_Window* hWnd = nullptr;
SDL_GLContext hRC = nullptr;
bool gVideoStarted = false;

void ResetWindowFlags() {
    fullscreen = true;
    active = true;
}
KVE_ResetRegistration gResetWindow(ResetWindowFlags);

// The pixel format: RGB of the requested depth, no alpha or accumulation
// bits, 16-bit depth, 1 stencil bit, double buffered.
void RequestPixelFormat(int bits) {
    SDL_GL_ResetAttributes();
    const int perChannel = bits <= 16 ? 5 : 8;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, perChannel);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, bits <= 16 ? 6 : 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, perChannel);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

bool AskYesNo(const char* caption, const char* text) {
    if (!KVE_DialogsShown()) return true;
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
    };
    SDL_MessageBoxData data = {SDL_MESSAGEBOX_WARNING, nullptr, caption, text, 2, buttons, nullptr};
    int pressed = 1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return true;
    return pressed == 1;
}
}  // namespace

bool KVE_DialogsShown() {
    if (gHeadless) return false;
    // Run from a script or a service with no display: nobody could click a
    // box away, so the text goes to standard error.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool display = (x11 && *x11) || (wayland && *wayland);
    return display || isatty(STDIN_FILENO);
}

int KVE_PlatformInit(bool headless) {
    gHeadless = headless;
    if (headless) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (gVideoStarted) return 1;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 0;
    gVideoStarted = true;
    return 1;
}

void KVE_PlatformQuit() {
    if (!gVideoStarted) return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    gVideoStarted = false;
}

void KVE_PlatformScreenSize(int* width, int* height) {
    SDL_DisplayMode mode;
    if (gVideoStarted && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        *width = mode.w;
        *height = mode.h;
    } else {
        *width = 0;
        *height = 0;
    }
}

void KVE_MessageBox(const char* caption, const char* text, KVE_BoxIcon icon) {
    const Uint32 flags = icon == KVE_BoxIcon::Error     ? SDL_MESSAGEBOX_ERROR
                         : icon == KVE_BoxIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                                        : SDL_MESSAGEBOX_INFORMATION;
    // SDL shows a box even before its video starts; without a display it
    // fails and the text goes to standard error.
    if (KVE_DialogsShown() && SDL_ShowSimpleMessageBox(flags, caption, text, hWnd) == 0) return;
    std::fprintf(stderr, "%s\n", text ? text : "");
}

bool CreateGLWindow(const char* title, int width, int height, int bits, bool fullscreenflag) {
    fullscreen = fullscreenflag && !gHeadless;
    if (!gVideoStarted && !KVE_PlatformInit(gHeadless)) {
        KVE_MessageBox("ERROR", "Failed To Register The Window Class.", KVE_BoxIcon::Warning);
        return false;
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (!gHeadless) flags |= SDL_WINDOW_RESIZABLE;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    RequestPixelFormat(bits);
    hWnd = SDL_CreateWindow(title, 0, 0, width, height, flags);
    if (!hWnd && fullscreen) {
        if (!AskYesNo("Lumo GL",
                      "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode "
                      "Instead?")) {
            KVE_MessageBox("ERROR", "Program Will Now Close.", KVE_BoxIcon::Error);
            return false;
        }
        fullscreen = false;
        flags &= ~(Uint32)SDL_WINDOW_FULLSCREEN_DESKTOP;
        hWnd = SDL_CreateWindow(title, 0, 0, width, height, flags);
    }
    if (!hWnd) {
        KillGLWindow();
        KVE_MessageBox("ERROR", "Window Creation Error.", KVE_BoxIcon::Warning);
        return false;
    }
    hRC = SDL_GL_CreateContext(hWnd);
    if (!hRC) {
        // Take whatever format the system offers rather than none.
        SDL_DestroyWindow(hWnd);
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        hWnd = SDL_CreateWindow(title, 0, 0, width, height, flags);
        hRC = hWnd ? SDL_GL_CreateContext(hWnd) : nullptr;
    }
    if (!hRC) {
        KillGLWindow();
        KVE_MessageBox("ERROR", "Can't Create A GL Rendering Context.", KVE_BoxIcon::Warning);
        return false;
    }
    if (SDL_GL_MakeCurrent(hWnd, hRC) != 0) {
        KillGLWindow();
        KVE_MessageBox("ERROR", "Can't Activate The GL Rendering Context.", KVE_BoxIcon::Warning);
        return false;
    }
    SDL_GL_SetSwapInterval(0);  // until the player asks for vsync
    if (!gHeadless) SDL_RaiseWindow(hWnd);
    if (fullscreen) KVE_ShowCursor(false);
    if (!InitGL()) {
        KillGLWindow();
        KVE_MessageBox("ERROR", "Initialization Failed.", KVE_BoxIcon::Warning);
        return false;
    }
    return true;
}

void KillGLWindow() {
    if (fullscreen && hWnd) KVE_ShowCursor(true);
    if (hRC) {
        // Reported, and the shutdown goes on.
        if (SDL_GL_MakeCurrent(hWnd, nullptr) != 0) KVE_MessageBox("SHUTDOWN ERROR", "Release Of DC And RC Failed.");
        SDL_GL_DeleteContext(hRC);
        hRC = nullptr;
    }
    if (hWnd) {
        SDL_DestroyWindow(hWnd);
        hWnd = nullptr;
    }
}

void KVE_SetVSync(bool on) {
    if (hRC) SDL_GL_SetSwapInterval(on ? 1 : 0);
}

void KVE_ToggleFullScreen() {
    if (!hWnd || gHeadless) return;
    const bool to = !fullscreen;
    if (SDL_SetWindowFullscreen(hWnd, to ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
    fullscreen = to;
    // The GL context survives the switch (textures and fonts stay); only the
    // drawable's size changes.
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(hWnd, &w, &h);
    if (w > 0 && h > 0) KVE_WindowResized(w, h);
}

void KVE_WindowResized(int width, int height) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    screenRect = {0, 0, width, height};
    ReSizeGLScene(screenRect, 0);  // a height of 0 counts as 1
    // ReSizeGLScene loads the perspective projection; a game that chose an
    // orthographic view keeps it.
    if (gIsometricView) LoadOrthographicProjection();
    startLoc = {width / 2, height / 2};
}

void SwapGLBuffers() {
    if (hWnd) SDL_GL_SwapWindow(hWnd);
}

void KVE_ShowCursor(bool show) {
    if (gVideoStarted) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void KVE_CaptureMouse(bool on) {
    if (hWnd && !gHeadless) SDL_SetWindowGrab(hWnd, on ? SDL_TRUE : SDL_FALSE);
}

void KVE_PlatformWarpCursor(int x, int y) {
    if (hWnd && !gHeadless) SDL_WarpMouseInWindow(hWnd, x, y);
}

void KVE_PumpEvents() {
    if (!gVideoStarted) return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT:
                doIdle = 0;
                break;
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    KVE_WindowResized(ev.window.data1, ev.window.data2);
                } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    // Keys held while the focus goes send no release.
                    KVE_ReleaseAllKeys();
                    KVE_ReleaseGamepadInputs();
                } else if (ev.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                    active = false;
                } else if (ev.window.event == SDL_WINDOWEVENT_RESTORED) {
                    active = true;
                } else if (ev.window.event == SDL_WINDOWEVENT_CLOSE) {
                    doIdle = 0;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // Alt+Enter switches full screen; the Return does not reach
                // the game.
                if ((ev.key.keysym.sym == SDLK_RETURN || ev.key.keysym.sym == SDLK_KP_ENTER) &&
                    (ev.key.keysym.mod & KMOD_ALT) != 0) {
                    if (ev.type == SDL_KEYDOWN && !ev.key.repeat) KVE_ToggleFullScreen();
                    break;
                }
                if (!ev.key.repeat) KVE_PlatformKey(KVE_VirtualKeyFromSDL(ev.key.keysym.sym), ev.type == SDL_KEYDOWN);
                break;
            case SDL_MOUSEMOTION:
                KVE_PlatformMouseMove(ev.motion.x, ev.motion.y);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                int b = ev.button.button == SDL_BUTTON_LEFT    ? 0
                        : ev.button.button == SDL_BUTTON_RIGHT ? 1
                        : ev.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                : -1;
                KVE_PlatformMouseButton(b, ev.type == SDL_MOUSEBUTTONDOWN);
                KVE_PlatformMouseMove(ev.button.x, ev.button.y);
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
            case SDL_CONTROLLERDEVICEREMOVED:
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
            case SDL_CONTROLLERAXISMOTION:
                KVE_GamepadEvent(ev);
                break;
            case SDL_MOUSEWHEEL: {
                const int steps = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
                KVE_PlatformMouseWheel(steps);
                break;
            }
            default:
                break;
        }
    }
}
