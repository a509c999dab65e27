// A texture animation folder's "info.txt" (frame count, frame time, base
// name of the frames).
#include "fuzz_support.h"
#include "render/KVE_Textures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kvefuzz::ResetEngine();
    kvefuzz::WriteInput("anim/info.txt", data, size);
    animatedTexture anim{};
    LoadAnimationFromFolder("anim", &anim);
    LoadAnimationFromFolder(nullptr, &anim);  // frees what the first call made
    return 0;
}
