// The files of a level folder that the engine reads: the input up to its
// first NUL byte is the level's "load script.txt", the rest its "tint". The
// level is entered and run for a few frames.
#include <cstring>

#include "fuzz_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kvefuzz::StartEngine();
    kvefuzz::ResetWorld();
    const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t scriptSize = nul ? static_cast<size_t>(nul - data) : size;
    kvefuzz::WriteInput("lvl/load script.txt", data, scriptSize);
    const size_t tintStart = nul ? scriptSize + 1 : size;
    kvefuzz::WriteInput("lvl/tint", data + tintStart, size - tintStart);
    kvefuzz::RunText("level \"lvl\"\r", 3);
    return 0;
}
