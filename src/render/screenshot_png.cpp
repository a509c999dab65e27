// Screenshots: one frame rendered again and read back from the screen, and
// the PNG file written chunk by chunk: signature, IHDR, one IDAT holding the
// zlib stream of the filtered rows, IEND.
#include <GL/gl.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/KVE_Screenshot.h"
#include "script/KVE_Scripts.h"
#include "shell/KVE_win_types.h"

int doScreenshot = 0;

namespace {
void ResetScreenshot() { doScreenshot = 0; }
KVE_ResetRegistration gResetScreenshot(ResetScreenshot);

void PutBE32(unsigned char* p, uint32_t v) {
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}

// Writes one chunk: length, type and data, CRC of type and data. typeAndData
// holds the 4 type bytes followed by dataLen data bytes.
bool WriteChunk(FILE* f, const unsigned char* typeAndData, size_t dataLen) {
    unsigned char word[4];
    PutBE32(word, (uint32_t)dataLen);
    if (std::fwrite(word, 1, 4, f) != 4) return false;
    if (std::fwrite(typeAndData, 1, dataLen + 4, f) != dataLen + 4) return false;
    PutBE32(word, crc(typeAndData, dataLen + 4));
    return std::fwrite(word, 1, 4, f) == 4;
}

void ReportUnwritable(const char* path) {
    char msg[kPathSize + 64];
    std::snprintf(msg, sizeof msg, "//Cannot write screenshot: \"%s\"\n", path ? path : "");
    OutputToConsole(msg);
}
}  // namespace

int WritePNGImage(const char* path, const unsigned char* rgbaBottomUp, int width, int height,
                  int alphaChannel) {
    if (!path || !rgbaBottomUp || width <= 0 || height <= 0) return 0;
    const size_t bpp = alphaChannel ? 4 : 3;
    const size_t rowBytes = 1 + (size_t)width * bpp;
    const size_t rawSize = rowBytes * (size_t)height;
    // zlib's compress takes 32-bit sizes on some systems; refuse what it
    // cannot hold.
    if (rawSize > 0x7FFFFFFFu / 2) return 0;

    std::vector<unsigned char> raw(rawSize);
    for (int row = 0; row < height; ++row) {
        // The first row written is the top of the picture, the last one read.
        const unsigned char* src = rgbaBottomUp + (size_t)(height - 1 - row) * (size_t)width * 4;
        unsigned char* dst = raw.data() + (size_t)row * rowBytes;
        *dst++ = 0;  // filter type: none
        for (int x = 0; x < width; ++x) {
            *dst++ = src[0];
            *dst++ = src[1];
            *dst++ = src[2];
            if (alphaChannel) *dst++ = src[3];
            src += 4;
        }
    }

    uLongf packedSize = (uLongf)(rawSize * 2);
    if (packedSize < compressBound((uLong)rawSize)) packedSize = compressBound((uLong)rawSize);
    std::vector<unsigned char> idat(4 + (size_t)packedSize);
    std::memcpy(idat.data(), "IDAT", 4);
    if (compress(idat.data() + 4, &packedSize, raw.data(), (uLong)rawSize) != Z_OK) return 0;

    FILE* f = std::fopen(path, "wb");
    if (!f) return 0;
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    unsigned char ihdr[4 + 13] = {'I', 'H', 'D', 'R'};
    PutBE32(ihdr + 4, (uint32_t)width);
    PutBE32(ihdr + 8, (uint32_t)height);
    ihdr[12] = 8;                       // bit depth
    ihdr[13] = alphaChannel ? 6 : 2;    // colour type: RGBA or RGB
    ihdr[14] = 0;                       // compression
    ihdr[15] = 0;                       // filter
    ihdr[16] = 0;                       // interlace
    static const unsigned char kIend[4] = {'I', 'E', 'N', 'D'};
    bool ok = std::fwrite(kSignature, 1, 8, f) == 8 && WriteChunk(f, ihdr, 13) &&
              WriteChunk(f, idat.data(), (size_t)packedSize) && WriteChunk(f, kIend, 0);
    if (std::fclose(f) != 0) ok = false;
    return ok ? 1 : 0;
}

int SaveScreenshotToPNG(const char* fullPath, int alphaChannel, int supersamplingAA, int numFSAA) {
    (void)supersamplingAA;
    (void)numFSAA;
    const int width = screenRect.right - screenRect.left;
    const int height = screenRect.bottom - screenRect.top;
    if (!fullPath || width <= 0 || height <= 0) {
        ReportUnwritable(fullPath);
        return 0;
    }
    // Only a plain file is replaced: opening a pipe for writing would wait
    // for a reader for ever, and a device or folder is no picture.
    struct stat st;
    const bool existed = stat(fullPath, &st) == 0;
    if (existed && !S_ISREG(st.st_mode)) {
        ReportUnwritable(fullPath);
        return 0;
    }
    // Check that the file can be made before rendering.
    FILE* probe = std::fopen(fullPath, "ab");
    if (!probe) {
        ReportUnwritable(fullPath);
        return 0;
    }
    std::fclose(probe);

    doScreenshot = 1;
    DrawGLScene();
    doScreenshot = 0;

    std::vector<unsigned char> pixels((size_t)width * (size_t)height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (!WritePNGImage(fullPath, pixels.data(), width, height, alphaChannel)) {
        // A file made only by the check above goes again.
        if (!existed) std::remove(fullPath);
        ReportUnwritable(fullPath);
        return 0;
    }
    return 1;
}
