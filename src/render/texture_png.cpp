// PNG decoding with libpng and the upload of a picture (of any format) as a
// GL texture with mipmaps.
#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL2/SDL.h>
#include <png.h>

#include <cstdlib>
#include <cstring>

#include "render/KVE_Textures.h"
#include "render/texture_internal.h"

namespace {
// Pictures larger than this on a side are refused (a hostile header must not
// make us allocate gigabytes).
constexpr png_uint_32 kMaxImageSide = 8192;
}  // namespace

DecodedImage::~DecodedImage() { std::free(pixels); }

int DecodePNGFile(const char* path, DecodedImage* img) {
    std::free(img->pixels);
    img->pixels = nullptr;
    img->width = img->height = 0;
    img->hadAlpha = false;
    if (!path) return 0;
    FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&image, f)) {
        std::fclose(f);
        return 0;
    }
    if (image.width == 0 || image.height == 0 || image.width > kMaxImageSide ||
        image.height > kMaxImageSide) {
        png_image_free(&image);
        std::fclose(f);
        return 0;
    }
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    const size_t size = PNG_IMAGE_SIZE(image);
    auto* pixels = static_cast<unsigned char*>(std::malloc(size));
    if (!pixels) {
        png_image_free(&image);
        std::fclose(f);
        return 0;
    }
    // Rows top to bottom, as the texture coordinates of the models expect
    // (their v is flipped once a PNG was loaded).
    if (!png_image_finish_read(&image, nullptr, pixels, 0, nullptr)) {
        std::free(pixels);
        png_image_free(&image);
        std::fclose(f);
        return 0;
    }
    std::fclose(f);
    img->width = int(image.width);
    img->height = int(image.height);
    img->hadAlpha = alpha;
    img->pixels = pixels;
    return 1;
}

bool HaveGLContext() { return SDL_WasInit(SDL_INIT_VIDEO) && SDL_GL_GetCurrentContext() != nullptr; }

unsigned int UploadTexture(const DecodedImage& img) {
    if (!HaveGLContext()) return 0;
    GLuint tex = 0;
    glGenTextures(1, &tex);
    return UploadTextureInto(tex, img) ? tex : 0;
}

int UploadTextureInto(unsigned int tex, const DecodedImage& img) {
    if (!tex || !img.pixels || !HaveGLContext()) return 0;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE,
                      img.pixels);
    return 1;
}

KVE_ImageResult LoadTextureFile(const char* path, unsigned int* texture) {
    gSwapTextureV = 1;
    if (texture) *texture = 0;
    DecodedImage img;
    const KVE_ImageResult r = DecodeImageFile(path, &img);
    if (r != KVE_ImageResult::Ok) return r;
    unsigned int tex = UploadTexture(img);
    if (texture) *texture = tex;
    return r;
}

int LoadTextureWithLibPNG(const char* path, unsigned int* texture) {
    return LoadTextureFile(path, texture) == KVE_ImageResult::Ok ? 1 : 0;
}
