// Figures of a native model file loaded as an object's model, as the
// korvane-info program prints them ("key: value" lines).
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
    std::fprintf(out, "model vertices: %u\n", mdl->numVertices);
    std::fprintf(out, "model edges: %u\n", mdl->numEdges);
    std::fprintf(out, "model triangles: %u\n", mdl->numTriangles);
    std::fprintf(out, "model materials: %u\n", mdl->numMaterials);
    std::fprintf(out, "model uv fixes: %u\n", mdl->numUVFixesVertices);
    std::fprintf(out, "model bounds: %g %g %g %g %g %g\n", mdl->newBoxMin.x, mdl->newBoxMin.y, mdl->newBoxMin.z,
                 mdl->newBoxMax.x, mdl->newBoxMax.y, mdl->newBoxMax.z);
    Dispose_Korvane_Mdl(mdl);
    return 1;
}
