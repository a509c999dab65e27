// Pictures of any format the player reads, decoded into RGBA bytes: PNG with
// libpng, every other format (JPEG, BMP, TGA, GIF, ...) with SDL2_image. A
// missing file and a file that is no readable picture are told apart.
#include <SDL.h>
#include <SDL_image.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "render/KVE_Textures.h"

namespace {
// Pictures larger than this on a side are refused.
constexpr int kMaxImageSide = 8192;
// While a picture is decoded no single allocation may exceed this: a hostile
// header must not make the decoder ask for (and clear) gigabytes before the
// size check above can run. The largest accepted picture in 32-bit pixels
// fits, with room for the decoder's conversions.
constexpr size_t kMaxDecodeAllocation = (size_t)kMaxImageSide * kMaxImageSide * 4 + (1u << 20);

SDL_malloc_func gRealMalloc = nullptr;
SDL_calloc_func gRealCalloc = nullptr;
SDL_realloc_func gRealRealloc = nullptr;
SDL_free_func gRealFree = nullptr;
bool gCapAllocations = false;

void* CappedMalloc(size_t size) {
    if (gCapAllocations && size > kMaxDecodeAllocation) return nullptr;
    return gRealMalloc(size);
}
void* CappedCalloc(size_t n, size_t size) {
    if (gCapAllocations && size != 0 && n > kMaxDecodeAllocation / size) return nullptr;
    return gRealCalloc(n, size);
}
void* CappedRealloc(void* p, size_t size) {
    if (gCapAllocations && size > kMaxDecodeAllocation) return nullptr;
    return gRealRealloc(p, size);
}

// Puts the capped allocator in front of SDL's own, once. Memory allocated
// before goes back through the same free function.
void InstallAllocationCap() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    SDL_GetMemoryFunctions(&gRealMalloc, &gRealCalloc, &gRealRealloc, &gRealFree);
    if (SDL_SetMemoryFunctions(CappedMalloc, CappedCalloc, CappedRealloc, gRealFree) != 0) {
        gRealMalloc = nullptr;
    }
}

struct CapScope {
    CapScope() { gCapAllocations = gRealMalloc != nullptr; }
    ~CapScope() { gCapAllocations = false; }
};

bool StartsWithPNGSignature(FILE* f) {
    static const unsigned char kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    unsigned char head[8];
    const size_t n = std::fread(head, 1, sizeof head, f);
    return n == sizeof head && std::memcmp(head, kSig, sizeof head) == 0;
}

KVE_ImageResult DecodeWithSDLImage(const char* path, DecodedImage* img) {
    InstallAllocationCap();
    CapScope cap;
    SDL_Surface* loaded = IMG_Load(path);
    if (!loaded) return KVE_ImageResult::Undecodable;
    if (loaded->w <= 0 || loaded->h <= 0 || loaded->w > kMaxImageSide || loaded->h > kMaxImageSide) {
        SDL_FreeSurface(loaded);
        return KVE_ImageResult::Undecodable;
    }
    const SDL_PixelFormat* f = loaded->format;
    // Alpha of its own: an alpha channel, or a colour key (a transparent
    // palette entry, as GIF and some TGA files have).
    Uint32 key = 0;
    const bool alpha = f->Amask != 0 || SDL_GetColorKey(loaded, &key) == 0;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return KVE_ImageResult::Undecodable;
    const size_t row = (size_t)rgba->w * 4;
    auto* pixels = static_cast<unsigned char*>(std::malloc(row * (size_t)rgba->h));
    if (!pixels) {
        SDL_FreeSurface(rgba);
        return KVE_ImageResult::Undecodable;
    }
    if (SDL_MUSTLOCK(rgba)) SDL_LockSurface(rgba);
    // Rows top to bottom, as the PNG decoder gives them.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(pixels + row * (size_t)y, static_cast<const unsigned char*>(rgba->pixels) + (size_t)rgba->pitch * y,
                    row);
    if (SDL_MUSTLOCK(rgba)) SDL_UnlockSurface(rgba);
    img->width = rgba->w;
    img->height = rgba->h;
    img->hadAlpha = alpha;
    img->pixels = pixels;
    SDL_FreeSurface(rgba);
    return KVE_ImageResult::Ok;
}
}  // namespace

KVE_ImageResult DecodeImageFile(const char* path, DecodedImage* img) {
    std::free(img->pixels);
    img->pixels = nullptr;
    img->width = img->height = 0;
    img->hadAlpha = false;
    if (!path || !*path) return KVE_ImageResult::Missing;
    struct stat st;
    if (stat(path, &st) != 0) return KVE_ImageResult::Missing;
    // Only plain files: a pipe would wait for a writer for ever.
    if (!S_ISREG(st.st_mode)) return KVE_ImageResult::Undecodable;
    FILE* f = std::fopen(path, "rb");
    if (!f) return KVE_ImageResult::Missing;
    const bool png = StartsWithPNGSignature(f);
    std::fclose(f);
    if (png) return DecodePNGFile(path, img) ? KVE_ImageResult::Ok : KVE_ImageResult::Undecodable;
    return DecodeWithSDLImage(path, img);
}
