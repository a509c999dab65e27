// One hidden window with an OpenGL context per test program, made at the
// first use and kept until the process ends: the GL driver keeps its
// allocations for the life of the process anyway, and a window per test
// would only repeat them.
#pragma once

#include <string>
#include <vector>

namespace kvetest {

// Makes the program's window (width x height pixels, 16-bit depth buffer)
// current, making it at the first call and resizing it when a later call
// asks for another size. Returns false when no context can be made; the
// reason is then in GLWindowError().
bool MakeGLWindowCurrent(int width, int height);
const std::string& GLWindowError();

// Reads back the width x height frame as RGBA bytes, row 0 at the top.
std::vector<unsigned char> ReadFrameTopDown(int width, int height);

}  // namespace kvetest
