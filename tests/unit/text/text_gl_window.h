// A hidden SDL window with an OpenGL context for the text tests, set up for
// the 2D pixel projection that text boxes are drawn in (origin top-left).
#pragma once

#include <SDL.h>

#include <vector>

class TextGLWindow {
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    // One window for the whole test program: GL drivers keep memory for the
    // life of the process, and opening one window per test would only repeat
    // that.
    static TextGLWindow& Shared();

    TextGLWindow();
    ~TextGLWindow();
    TextGLWindow(const TextGLWindow&) = delete;
    TextGLWindow& operator=(const TextGLWindow&) = delete;

    bool ok() const { return context_ != nullptr; }
    void MakeCurrent();
    const char* error() const { return error_; }

    // Black screen, 2D projection, identity model-view, masking blend, unlit.
    void Begin2D();
    // Reads the frame back: pixel (x, y) with y counted from the top, RGBA.
    std::vector<unsigned char> ReadPixels();
    static const unsigned char* Pixel(const std::vector<unsigned char>& px, int x, int y) {
        return px.data() + (static_cast<size_t>(y) * kWidth + x) * 4;
    }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    char error_[256] = "";
};
