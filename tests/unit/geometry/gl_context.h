// A hidden 64x64 window with a current OpenGL context for the tests that make
// textures or read GL matrices. Ok() is false when no context could be made
// (the test is then skipped with the reason).
#pragma once

#include <SDL2/SDL.h>

#include <string>

class TestGLContext {
public:
    TestGLContext();
    ~TestGLContext();
    TestGLContext(const TestGLContext&) = delete;
    TestGLContext& operator=(const TestGLContext&) = delete;
    bool Ok() const { return context_ != nullptr; }
    const std::string& Error() const { return error_; }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::string error_;
};
