// Turning a face name into a font file with fontconfig, so that a name such as
// "Arial" finds its installed metric-compatible face.
#include <fontconfig/fontconfig.h>

#include "KVE.h"
#include "render/KVE_Fonts.h"

int FindFontFile(const char* faceName, char* path, int pathSize, int* faceIndex) {
    if (!faceName || !path || pathSize <= 0) return 0;
    path[0] = '\0';
    if (!FcInit()) return 0;

    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return 0;
    // An empty face name adds no family, so fontconfig's own defaults choose the face.
    if (faceName[0] != '\0')
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName));
    // Only scalable faces are asked for, so a bitmap-only face cannot match.
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Configuration and default substitution run before matching, which is how aliases reach an
    // installed face.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return 0;

    int found = 0;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file && file[0]) {
        KVE_CopyString(path, reinterpret_cast<const char*>(file), static_cast<size_t>(pathSize));
        int index = 0;
        // A match without an index means face 0.
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        if (faceIndex) *faceIndex = index;
        found = 1;
    }
    FcPatternDestroy(match);
    return found;
}
