// Figures of a native model file loaded as an object's model that the
// level figures of korvane-info do not show ("key: value" lines).
#include <cstdio>

#include "models/KVE_Models.h"

int DescribeNativeModelFile(const char* path, FILE* out) {
    if (!out) return 0;
    kvnmdl* mdl = new kvnmdl();
    if (!Load_Korvane_Mdl(path, mdl)) {
        Dispose_Korvane_Mdl(mdl);
        return 0;
    }
    std::fprintf(out, "bones: %u\n", mdl->numBones);
    std::fprintf(out, "animations: %u\n", mdl->numAnimations);
    Dispose_Korvane_Mdl(mdl);
    return 1;
}
