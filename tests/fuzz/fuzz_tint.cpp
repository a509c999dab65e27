// The level's "tint" file.
#include "fuzz_support.h"
#include "world/KVE_Level.h"

// Each input becomes the game folder's tint file, which is then loaded once.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kvefuzz::ResetEngine();
    kvefuzz::WriteInput("tint", data, size);
    LoadTintColor("tint");
    return 0;
}
