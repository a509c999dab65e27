// Small helpers shared by the importers.
#include <cstring>

#include "models/KVE_Import.h"

int IsTag(const char* text, const char* prefix) {
    if (!text || !prefix) return 0;
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0 ? 1 : 0;
}
