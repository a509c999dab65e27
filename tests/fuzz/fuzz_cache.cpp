// The model precache list "cache": each line names a model under Models.
// The folder holds the models of the legacy test game, so that listed names
// can load with their side files.
#include <filesystem>

#include "fuzz_support.h"
#include "models/KVE_Legacy.h"
#include "models/KVE_ModelCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kvefuzz::ResetEngine();
    static const bool placed = [] {
        namespace fs = std::filesystem;
        fs::copy(fs::path(KVE_SOURCE_DIR) / "tests/data/legacy/game/Models", kvefuzz::GameFolder() / "Models",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        return true;
    }();
    (void)placed;
    kvefuzz::WriteInput("cache", data, size);
    ImportAllRoverudeModels();
    FlushModelCache();
    return 0;
}
