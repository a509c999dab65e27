// Sound files through the engine's decoder (the sample loader's first step).
#include <cstdlib>

#include "fuzz_support.h"
#include "sound/KVE_Sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kvefuzz::ResetEngine();
    kvefuzz::WriteInput("s.wav", data, size);
    short* samples = nullptr;
    long frames = 0;
    int rate = 0;
    if (DecodeSoundFile("s.wav", &samples, &frames, &rate)) std::free(samples);
    return 0;
}
