// Opening the files of cached models: only plain files are read, so that a
// pipe or a device standing under a model's name cannot stall the loader.
#include <filesystem>
#include <system_error>

#include "models/KVE_Legacy.h"

const char kModelPathFormatSpecifier[] = "%sModels/%s";

bool IsLegacyFile(const char* path) {
    if (!path || !path[0]) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

FILE* OpenLegacyFile(const char* path) { return IsLegacyFile(path) ? std::fopen(path, "rb") : nullptr; }
