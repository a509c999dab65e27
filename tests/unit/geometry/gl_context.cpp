/*
 * Starts SDL video, then a hidden 64x64 OpenGL window, then a context, and makes the context
 * current. It stops at the first failure and keeps SDL's message in error_. The destructor
 * releases the context, then the window, then the subsystem.
 */
#include "gl_context.h"

TestGLContext::TestGLContext() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error_ = std::string("SDL video: ") + SDL_GetError();
        return;
    }
    window_ = SDL_CreateWindow("geometry test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_) {
        error_ = std::string("window: ") + SDL_GetError();
        return;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error_ = std::string("GL context: ") + SDL_GetError();
        return;
    }
    SDL_GL_MakeCurrent(window_, context_);
}

TestGLContext::~TestGLContext() {
    if (context_) {
        // The context is detached before it is deleted.
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
