// Recognising a model file by its first bytes or its name and handing it to
// the reader of its format.
#include <cstdio>
#include <cstring>

#include "models/KVE_Import.h"
#include "models/KVE_Models.h"
#include "script/KVE_Scripts.h"
#include "world/KVE_Mesh.h"

namespace {
// Eleven bytes cover the longest signatures Classify checks: the 11-byte native tag, and the LWO
// tag at bytes 8 to 10 (bytes 4 to 7 are not compared).
constexpr int kSniffBytes = 11;

// Compares the last bytes of s case-sensitively, so "model.obj" matches ".obj" but "model.OBJ"
// does not; a suffix longer than s never matches.
bool EndsWith(const char* s, const char* suffix) {
    const size_t n = std::strlen(s), m = std::strlen(suffix);
    return n >= m && std::memcmp(s + n - m, suffix, m) == 0;
}

// Byte signatures are tried before the name, so a file called x.obj whose first two bytes are MM
// is taken for 3DS. n is how many bytes were really read: a short file skips every signature
// longer than it, and an empty one can only be recognised by its .obj ending.
KVE_ModelFormat Classify(const unsigned char* b, size_t n, const char* fileName) {
    if (n >= 11 && std::memcmp(b, "FORM", 4) == 0 && std::memcmp(b + 8, "LWO", 3) == 0)
        return kFormatLightwave;
    if (n >= 11 && std::memcmp(b, "Korvane Mdl", 11) == 0) return kFormatNative;
    if (n >= 8 && std::memcmp(b, "Ridevuda", 8) == 0) return kFormatRidevuda;
    if (n >= 8 && std::memcmp(b, "Mesh\t1\t1", 8) == 0) return kFormatRoverude;
    if (n >= 2 && b[0] == 'M' && b[1] == 'M') return kFormat3DS;
    if (EndsWith(fileName, ".obj")) return kFormatOBJ;
    return kFormatUnknown;
}
}  // namespace

KVE_ModelFormat DetectModelFormat(const char* fileName) {
    if (!fileName) return kFormatUnreadable;
    FILE* f = std::fopen(fileName, "rb");
    if (!f) return kFormatUnreadable;
    // Zeroed so that bytes past a short read hold no leftover values; Classify still trusts only
    // the first n.
    unsigned char head[kSniffBytes] = {};
    size_t n = std::fread(head, 1, sizeof(head), f);
    std::fclose(f);
    return Classify(head, n, fileName);
}

// kFormatUnknown and kFormatUnreadable both fall to the default and print as "unknown".
const char* ModelFormatName(KVE_ModelFormat format) {
    switch (format) {
        case kFormatRoverude: return "roverude";
        case kFormatNative: return "native";
        case kFormatRidevuda: return "ridevuda";
        case kFormat3DS: return "3ds";
        case kFormatLightwave: return "lwo";
        case kFormatOBJ: return "obj";
        default: return "unknown";
    }
}

void ImportModelWithAutoDetect(char* fileName, float scaleFactor) {
    const KVE_ModelFormat format = DetectModelFormat(fileName);
    // An unreadable file returns before the lock flags are touched.
    if (format == kFormatUnreadable) {
        OutputToDialog("An error occured while attempting to open the file.");
        return;
    }
    // Cleared for every readable file, also when the switch below ends in the unsupported-format
    // message.
    gXLocked = gYLocked = gZLocked = 0;
    switch (format) {
        case kFormatLightwave: ImportLightwaveModel(fileName, scaleFactor); break;
        case kFormatNative: Import_Korvane_Mdl(fileName, scaleFactor); break;
        case kFormatRidevuda: ImportRidevudaModel(fileName, scaleFactor); break;
        case kFormatRoverude: LoadTrianglesFromRoverudeModel(fileName, scaleFactor, 0); break;
        case kFormat3DS: ImportMeshFrom3DS(fileName, scaleFactor); break;
        case kFormatOBJ: ImportWavefrontOBJModel(fileName, scaleFactor); break;
        default:
            OutputToDialog(
                "That file format is not supported. Only Roverude, Ridevuda, 3DS and LWO are supported as of now.");
            break;
    }
}
