// The replay files of --input: parsed, then applied frame by frame.
#include <string>

#include "fuzz_support.h"
#include "shell/KVE_win_types.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kvefuzz::ResetEngine();
    const std::string text(reinterpret_cast<const char*>(data), size);
    char err[512];
    if (KVE_ParseInputReplay(text.c_str(), err, sizeof err)) {
        for (long frame = 1; frame <= 64; ++frame) KVE_ApplyInputReplay(frame);
    }
    KVE_ClearInputReplay();
    return 0;
}
