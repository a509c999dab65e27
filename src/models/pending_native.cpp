// Placeholders for the native model functions until the model files land;
// the real definitions replace these at link time.
#include <cstdio>

#include "models/KVE_Models.h"
#include "script/KVE_Scripts.h"

__attribute__((weak)) void Import_Korvane_Mdl(const char* path, float scaleFactor) {
    (void)path;
    (void)scaleFactor;
    OutputToConsole("// Native model files cannot be merged into the level yet.\n");
}

__attribute__((weak)) int DescribeNativeModelFile(const char* path, FILE* out) {
    (void)path;
    (void)out;
    return 0;
}
