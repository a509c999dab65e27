// The texture cache: still textures keyed by their path relative to the game
// folder, loaded once.
#include <GL/gl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "render/KVE_Textures.h"
#include "render/texture_internal.h"
#include "script/KVE_Diagnostics.h"
#include "script/KVE_Scripts.h"
#include "shell/KVE_GamePath.h"

// Keeps every loaded still texture in a singly linked list behind the empty head baseTexture, each
// entry holding a GL texture name and its file name relative to routePath. The loaders turn a full
// or relative path into that name, check that the file exists and lies in the game folder, then
// return the cached texture or decode, upload and append a new one. Failures go into the caller's
// result buffer or to the console. ReloadCachedTexture refreshes a cached texture in place, and
// the reset empties the list.
textureFile baseTexture{};
textureFile* texturePtr = &baseTexture;
// Set to 1 by LoadTextureFile on each load attempt; the reset below puts it back to 0.
int gSwapTextureV = 0;

int TextureFileExists(const char* path) {
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

void ReportUnreadablePicture(const char* path) {
    std::string line = std::string("// Not a readable picture: ") + (path ? path : "") + "\n";
    OutputToConsole(line.c_str());
}

// Lookup only: never loads, and gives 0 for a name not cached. The walk starts behind the head,
// which holds no texture.
unsigned int GetTextureByName(const char* name) {
    if (!name) return 0;
    for (textureFile* t = baseTexture.next; t; t = t->next)
        if (KVE_EqualString(t->fileName, name)) return t->theTexture;
    return 0;
}

namespace {
textureFile* FindCached(const char* name) {
    for (textureFile* t = baseTexture.next; t; t = t->next)
        if (KVE_EqualString(t->fileName, name)) return t;
    return nullptr;
}

// A missing file: "// Load failed: PATH"; a file that is no readable
// picture: "// Not a readable picture: PATH". Into the output buffer when
// there is one, else on the console.
void ReportLoadFailed(const std::string& path, char* buffer, size_t bufferSize, bool unreadable = false) {
    // The diagnostics channel gets the path whichever way the message goes.
    KVE_DiagnoseImageFile(path.c_str());
    const char* what = unreadable ? "// Not a readable picture: " : "// Load failed: ";
    if (buffer && bufferSize > 0) {
        // Appends behind the text already there; when no terminator lies within bufferSize,
        // nothing is written.
        size_t len = strnlen(buffer, bufferSize);
        if (len < bufferSize) std::snprintf(buffer + len, bufferSize - len, "%s%s", what, path.c_str());
        return;
    }
    if (unreadable) {
        ReportUnreadablePicture(path.c_str());
        return;
    }
    std::string line = what + path + "\n";
    OutputToConsole(line.c_str());
}
}  // namespace

unsigned int LoadTextureIntoCache(const char* name, char* buffer, size_t bufferSize) {
    if (!name) name = "";
    std::string path = std::string(routePath) + name;
    // A name too long for fileName would be cut when stored, so it is refused first. Existence is
    // checked before the cache lookup, so a deleted file fails even when its texture is cached.
    if (std::strlen(name) >= sizeof(textureFile::fileName) || !TextureFileExists(path.c_str())) {
        ReportLoadFailed(path, buffer, bufferSize);
        return 0;
    }
    if (textureFile* cached = FindCached(name)) return cached->theTexture;
    unsigned int tex = 0;
    const KVE_ImageResult r = LoadTextureFile(path.c_str(), &tex);
    if (r != KVE_ImageResult::Ok) {
        // Nothing is cached, so a repaired file can be loaded later.
        ReportLoadFailed(path, buffer, bufferSize, r == KVE_ImageResult::Undecodable);
        return 0;
    }
    auto* entry = static_cast<textureFile*>(std::calloc(1, sizeof(textureFile)));
    // Without memory the texture is still returned but not cached, so the next call loads it
    // again.
    if (!entry) return tex;
    entry->theTexture = tex;
    KVE_CopyString(entry->fileName, name);
    textureFile* last = &baseTexture;
    while (last->next) last = last->next;
    last->next = entry;
    return tex;
}

const char* NameRelativeToGameFolder(const char* fullPath) {
    if (!fullPath) return "";
    const size_t n = std::strlen(routePath);
    // With routePath "game/", "game/a.png" gives "a.png" and "other/a.png" comes back unchanged;
    // an empty routePath always gives the whole path.
    if (n > 0 && std::strncmp(fullPath, routePath, n) == 0) return fullPath + n;
    return fullPath;
}

unsigned int LoadTextureNamedInFile(const char* name, const char* namedBy) {
    if (!name) return 0;
    const std::string path = std::string(routePath) + name;
    if (!KVE_PathInGameFolder(path.c_str(), namedBy)) return 0;
    return LoadTextureIntoCache(name, nullptr, 0);
}

unsigned int LoadTextureByPath(const char* fullPath, int quietWhenMissing, const char* namedBy) {
    if (!fullPath) return 0;
    const char* rel = NameRelativeToGameFolder(fullPath);
    const bool underRoute = routePath[0] == '\0' || rel != fullPath;
    // Quiet mode returns 0 for a missing file with no report, even before the folder check.
    if (quietWhenMissing && !TextureFileExists(fullPath)) return 0;
    if (!KVE_PathInGameFolder(fullPath, namedBy)) return 0;
    if (!underRoute) {
        ReportLoadFailed(fullPath, nullptr, 0);
        return 0;
    }
    return LoadTextureIntoCache(rel, nullptr, 0);
}

int ReloadCachedTexture(const char* name) {
    textureFile* cached = name ? FindCached(name) : nullptr;
    // Only a cached entry with a texture name can be refreshed, and only while a GL context
    // exists.
    if (!cached || !cached->theTexture || !HaveGLContext()) return 0;
    const std::string path = std::string(routePath) + name;
    DecodedImage img;
    const KVE_ImageResult r = DecodeImageFile(path.c_str(), &img);
    if (r != KVE_ImageResult::Ok) {
        // A half-saved or broken file keeps the picture there was.
        if (r == KVE_ImageResult::Undecodable) ReportUnreadablePicture(path.c_str());
        return 0;
    }
    return UploadTextureInto(cached->theTexture, img) ? 1 : 0;
}

void EmptyTextureCache() {
    const bool gl = HaveGLContext();
    for (textureFile* t = baseTexture.next; t;) {
        textureFile* next = t->next;
        if (gl && t->theTexture) glDeleteTextures(1, &t->theTexture);
        std::free(t);
        t = next;
    }
    // The head and the shared cursor are reset so that the next load appends to an empty list.
    baseTexture.next = nullptr;
    texturePtr = &baseTexture;
}

namespace {
void ResetTextures() {
    EmptyTextureCache();
    gSwapTextureV = 0;
}
// Hands ResetTextures to KVE_ResetRegistration at static initialisation.
KVE_ResetRegistration gTextureReset(ResetTextures);
}  // namespace
