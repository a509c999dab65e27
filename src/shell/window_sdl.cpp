// The window and its OpenGL context on SDL2: creation with the pixel format
// the engine asks for (as far as SDL offers it), full screen or windowed,
// destruction in reverse order, the event handling that feeds the polled
// input state, the cursor, and the message boxes of the window code.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "script/KVE_Scripts.h"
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
    if (gHeadless) return true;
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
    // SDL shows a box even before its video starts (the sound library's
    // start-up message comes that early); without a display it fails and the
    // text goes to standard error.
    if (!gHeadless && SDL_ShowSimpleMessageBox(flags, caption, text, hWnd) == 0) return;
    std::fprintf(stderr, "%s\n", text ? text : "");
}

bool CreateGLWindow(const char* title, int width, int height, int bits, bool fullscreenflag) {
    fullscreen = fullscreenflag && !gHeadless;
    if (!gVideoStarted && !KVE_PlatformInit(gHeadless)) {
        KVE_MessageBox("ERROR", "Failed To Register The Window Class.", KVE_BoxIcon::Warning);
        return false;
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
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
    SDL_GL_SetSwapInterval(0);  // the loop runs as fast as it can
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

void SwapGLBuffers() {
    if (hWnd) SDL_GL_SwapWindow(hWnd);
}

void KVE_ShowCursor(bool show) {
    if (gVideoStarted) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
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
                    ReSizeGLScene({0, 0, ev.window.data1, ev.window.data2}, 0);
                    startLoc = {(screenRect.left + screenRect.right) / 2, (screenRect.top + screenRect.bottom) / 2};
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
            default:
                break;
        }
    }
}
