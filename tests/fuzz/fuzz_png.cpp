// PNG pictures through the engine's decoder (the texture loader's first
// step; uploading needs a graphics context and adds no reading).
#include "fuzz_support.h"
#include "render/KVE_Textures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kvefuzz::ResetEngine();
    kvefuzz::WriteInput("p.png", data, size);
    DecodedImage img;
    DecodePNGFile("p.png", &img);
    return 0;
}
