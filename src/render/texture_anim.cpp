// Frame-animated textures: a folder with "info.txt" (frame count, milliseconds
// per frame, base name) and frames "<base> 01.png", "<base> 02.png", ...
// (or .jpg, .jpeg, .bmp, .tga where no PNG frame is there).
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "render/KVE_Textures.h"
#include "world/mesh_text.h"
#include "render/texture_internal.h"
#include "shell/KVE_GamePath.h"

animatedTexture gTextureAnimations[kNumTextureAnimations] = {};

namespace {
// Frame file endings, in the order they are looked for.
const char* const kFrameExtensions[] = {".png", ".jpg", ".jpeg", ".bmp", ".tga"};

void FreeFrames(animatedTexture* anim) {
    const bool gl = HaveGLContext();
    for (int k = 0; k < anim->numFrames && k < kMaxAnimationFrames; ++k) {
        if (gl && anim->textures[k] && glIsTexture(anim->textures[k]))
            glDeleteTextures(1, &anim->textures[k]);
        anim->textures[k] = 0;
    }
}

// Reads the description: frame count, milliseconds per frame, base name, each
// on its own line (empty lines between them, as CR LF ends give, are skipped).
bool ReadInfo(const std::string& infoPath, long* frames, long* rate, char* base, size_t baseSize) {
    FILE* f = std::fopen(infoPath.c_str(), "rb");
    if (!f) return false;
    char line[kRead1LineSize];
    int field = 0;
    bool ok = true;
    while (ok && field < 3 && ReadTextLine(f, line)) {
        if (line[0] == '\0') continue;
        if (field == 0) ok = std::sscanf(line, "%ld", frames) == 1;
        else if (field == 1) ok = std::sscanf(line, "%ld", rate) == 1;
        else KVE_CopyString(base, line, baseSize);
        ++field;
    }
    std::fclose(f);
    return ok && field == 3;
}
}  // namespace

int LoadAnimationFromFolder(const char* path, animatedTexture* anim) {
    if (!anim) return 1;
    if (anim->isAnim) {
        FreeFrames(anim);
        anim->isAnim = 0;
    }
    std::memset(anim->textures, 0, sizeof(anim->textures));
    anim->numFrames = 1;
    anim->sampleRate = 100;
    anim->duration = 0;
    if (!path) return 1;

    const std::string folder(path);
    long frames = 1, rate = 100;
    char base[kRead1LineSize];
    const std::string infoPath = folder + kDirectoryDevider + "info.txt";
    if (!KVE_PathInGameFolder(infoPath.c_str(), "loadanim") ||
        !ReadInfo(infoPath, &frames, &rate, base, sizeof(base))) {
        // No usable description: no base name, so no frames. The animation
        // stays empty.
        anim->numFrames = 0;
        return 1;
    }
    // A frame time of 0 or less would make the frame number divide by zero.
    if (rate <= 0) rate = 100;
    if (frames < 0) frames = 0;
    anim->sampleRate = rate;
    anim->duration = (unsigned long)rate * (unsigned long)frames;
    anim->numFrames = frames > kMaxAnimationFrames ? kMaxAnimationFrames : int(frames);

    for (int k = 1; k <= anim->numFrames; ++k) {
        char number[16];
        std::snprintf(number, sizeof(number), k < 10 ? "0%d" : "%d", k);
        const std::string stem = folder + kDirectoryDevider + base + " " + number;
        // The PNG frame first; without one, a frame of another format.
        DecodedImage img;
        KVE_ImageResult r = KVE_ImageResult::Missing;
        std::string file;
        for (const char* ext : kFrameExtensions) {
            file = stem + ext;
            // The frames' base name comes from info.txt and must keep them
            // in the game folder.
            if (!KVE_PathInGameFolder(file.c_str(), infoPath.c_str())) break;
            r = DecodeImageFile(file.c_str(), &img);
            if (r != KVE_ImageResult::Missing) break;
        }
        if (r == KVE_ImageResult::Undecodable) ReportUnreadablePicture(file.c_str());
        if (r != KVE_ImageResult::Ok) continue;  // the frame stays empty
        if (!img.hadAlpha) {
            // Frames without alpha get it from their brightness.
            const size_t n = size_t(img.width) * size_t(img.height);
            for (size_t i = 0; i < n; ++i) {
                unsigned char* p = img.pixels + i * 4;
                p[3] = (unsigned char)((p[0] + p[1] + p[2]) / 3);
            }
        }
        anim->textures[k - 1] = UploadTexture(img);
    }
    anim->isAnim = anim->numFrames > 0 ? 1 : 0;
    return 1;
}

namespace {
void ResetAnimations() {
    for (animatedTexture& a : gTextureAnimations) {
        if (a.isAnim) FreeFrames(&a);
        a = animatedTexture{};
    }
}
KVE_ResetRegistration gAnimReset(ResetAnimations);
}  // namespace
