/*
 * A single shared hidden GL window of 320 by 240 pixels is made current when first used. Begin2D
 * sets a pixel projection with its origin at the top left, and ReadPixels returns the frame as
 * top-down RGBA rows.
 */
#include "text_gl_window.h"

#include <GL/gl.h>

#include "gl_window.h"

// The function-local static builds the window on the first call only; every later call returns the
// same object.
TextGLWindow& TextGLWindow::Shared() {
    static TextGLWindow shared;
    return shared;
}

// ok_ records whether the first make-current succeeded; MakeCurrent only tries again when it did.
TextGLWindow::TextGLWindow() : ok_(kvetest::MakeGLWindowCurrent(kWidth, kHeight)) {}

void TextGLWindow::MakeCurrent() {
    if (ok_) kvetest::MakeGLWindowCurrent(kWidth, kHeight);
}

const char* TextGLWindow::error() const { return kvetest::GLWindowError().c_str(); }

void TextGLWindow::Begin2D() {
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Giving kHeight as the bottom and 0 as the top flips y, so (0,0) is the top-left pixel, as
    // text boxes expect.
    glOrtho(0, kWidth, kHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

std::vector<unsigned char> TextGLWindow::ReadPixels() { return kvetest::ReadFrameTopDown(kWidth, kHeight); }
