// Scripts: checked, compiled and run for a few frames in a level, with the
// registers and the world reset for every input.
#include <string>

#include "fuzz_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > static_cast<size_t>(kScriptMaxChars)) return -1;  // longer scripts are refused whole
    kvefuzz::StartEngine();
    kvefuzz::ResetWorld();
    const std::string text(reinterpret_cast<const char*>(data), size);
    FindBugsInScript(text.c_str());
    kvefuzz::RunText(text, 3);
    return 0;
}
