// One hidden window with a GL context for the whole test program. It is
// never destroyed: the driver keeps allocations for the life of the process,
// and unloading it would hide where they came from.
#pragma once

#include <SDL.h>

inline bool MakeSharedGLContextCurrent() {
    static SDL_Window* window = nullptr;
    static SDL_GLContext context = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            window = SDL_CreateWindow("test", 0, 0, 160, 120, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (window) context = SDL_GL_CreateContext(window);
        }
    }
    if (!context) return false;
    SDL_GL_MakeCurrent(window, context);
    return true;
}
