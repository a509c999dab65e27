#include "gl_window.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cstdlib>

namespace kvetest {
namespace {

struct Window {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::string error;
    int width = 0, height = 0;
};

Window& Shared() {
    static Window* shared = new Window;  // kept until the process ends
    return *shared;
}

bool Make(Window& w, int width, int height) {
    // Headless unless the environment asks for another video driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        w.error = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    w.window = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!w.window) {
        w.error = std::string("window: ") + SDL_GetError();
        return false;
    }
    w.context = SDL_GL_CreateContext(w.window);
    if (!w.context) {
        w.error = std::string("GL context: ") + SDL_GetError();
        return false;
    }
    w.width = width;
    w.height = height;
    return true;
}

}  // namespace

bool MakeGLWindowCurrent(int width, int height) {
    static bool tried = false;
    Window& w = Shared();
    if (!tried) {
        tried = true;
        Make(w, width, height);
    }
    if (!w.context) return false;
    if (width != w.width || height != w.height) {
        // Resizing the headless window leaves its drawing surface at the
        // old size, so that tests of several sizes in one program would read
        // pixels beyond it: a window of the new size takes over the context
        // (and with it every GL object made so far).
        SDL_Window* resized = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!resized || SDL_GL_MakeCurrent(resized, w.context) != 0) {
            w.error = std::string("window of the new size: ") + SDL_GetError();
            if (resized) SDL_DestroyWindow(resized);
            SDL_GL_MakeCurrent(w.window, w.context);
            return false;
        }
        SDL_DestroyWindow(w.window);
        w.window = resized;
        w.width = width;
        w.height = height;
    }
    SDL_GL_MakeCurrent(w.window, w.context);
    return true;
}

const std::string& GLWindowError() { return Shared().error; }

std::vector<unsigned char> ReadFrameTopDown(int width, int height) {
    glFinish();
    std::vector<unsigned char> raw(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // GL rows start at the bottom; flip so that row 0 is the top.
    std::vector<unsigned char> px(raw.size());
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy(raw.begin() + (height - 1 - y) * row, raw.begin() + (height - y) * row, px.begin() + y * row);
    return px;
}

}  // namespace kvetest
