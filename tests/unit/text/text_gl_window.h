// The program's hidden GL window (see gl_window.h) at the size of the text
// tests, set up for the 2D pixel projection that text boxes are drawn in
// (origin top-left).
#pragma once

#include <string>
#include <vector>

class TextGLWindow {
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    static TextGLWindow& Shared();

    bool ok() const { return ok_; }
    void MakeCurrent();
    const char* error() const;

    // Black screen, 2D projection, identity model-view, masking blend, unlit.
    void Begin2D();
    // Reads the frame back: pixel (x, y) with y counted from the top, RGBA.
    std::vector<unsigned char> ReadPixels();
    static const unsigned char* Pixel(const std::vector<unsigned char>& px, int x, int y) {
        return px.data() + (static_cast<size_t>(y) * kWidth + x) * 4;
    }

private:
    TextGLWindow();
    bool ok_ = false;
};
