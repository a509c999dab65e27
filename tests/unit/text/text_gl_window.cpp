#include "text_gl_window.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

TextGLWindow& TextGLWindow::Shared() {
    static TextGLWindow* shared = new TextGLWindow;  // kept until the process ends
    return *shared;
}

void TextGLWindow::MakeCurrent() {
    if (context_) SDL_GL_MakeCurrent(window_, context_);
}

TextGLWindow::TextGLWindow() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::snprintf(error_, sizeof error_, "SDL video: %s", SDL_GetError());
        return;
    }
    window_ = SDL_CreateWindow("text test", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_) {
        std::snprintf(error_, sizeof error_, "window: %s", SDL_GetError());
        return;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        std::snprintf(error_, sizeof error_, "GL context: %s", SDL_GetError());
        return;
    }
    SDL_GL_MakeCurrent(window_, context_);
}

TextGLWindow::~TextGLWindow() {
    if (context_) {
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void TextGLWindow::Begin2D() {
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, kHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

std::vector<unsigned char> TextGLWindow::ReadPixels() {
    glFinish();
    std::vector<unsigned char> raw(static_cast<size_t>(kWidth) * kHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // GL rows start at the bottom; flip so that row 0 is the top.
    std::vector<unsigned char> px(raw.size());
    const size_t row = static_cast<size_t>(kWidth) * 4;
    for (int y = 0; y < kHeight; ++y)
        std::copy(raw.begin() + (kHeight - 1 - y) * row, raw.begin() + (kHeight - y) * row,
                  px.begin() + y * row);
    return px;
}
