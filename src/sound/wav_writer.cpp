// Writes 16-bit PCM WAV files: a RIFF header whose sizes are filled in when
// the file is closed, then the interleaved little-endian samples.
#include "sound/wav_writer.h"

namespace {
void Put16(unsigned char* p, uint32_t v) {
    p[0] = (unsigned char)(v & 0xFF);
    p[1] = (unsigned char)((v >> 8) & 0xFF);
}
void Put32(unsigned char* p, uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

void BuildHeader(unsigned char h[44], int channels, int rate, uint32_t dataBytes) {
    const uint32_t blockAlign = (uint32_t)channels * 2;
    h[0] = 'R'; h[1] = 'I'; h[2] = 'F'; h[3] = 'F';
    Put32(h + 4, 36 + dataBytes);
    h[8] = 'W'; h[9] = 'A'; h[10] = 'V'; h[11] = 'E';
    h[12] = 'f'; h[13] = 'm'; h[14] = 't'; h[15] = ' ';
    Put32(h + 16, 16);
    Put16(h + 20, 1);  // PCM
    Put16(h + 22, (uint32_t)channels);
    Put32(h + 24, (uint32_t)rate);
    Put32(h + 28, (uint32_t)rate * blockAlign);
    Put16(h + 32, blockAlign);
    Put16(h + 34, 16);
    h[36] = 'd'; h[37] = 'a'; h[38] = 't'; h[39] = 'a';
    Put32(h + 40, dataBytes);
}
}  // namespace

int WavOpen(KVE_WavWriter* w, const char* path, int channels, int rate) {
    if (!w || !path || channels < 1 || rate < 1) return 0;
    w->file = std::fopen(path, "wb");
    if (!w->file) return 0;
    w->channels = channels;
    w->rate = rate;
    w->dataBytes = 0;
    unsigned char h[44];
    BuildHeader(h, channels, rate, 0);
    if (std::fwrite(h, 1, sizeof h, w->file) != sizeof h) {
        std::fclose(w->file);
        w->file = nullptr;
        return 0;
    }
    return 1;
}

int WavWrite(KVE_WavWriter* w, const short* samples, long frames) {
    if (!w || !w->file || !samples || frames <= 0) return 0;
    const size_t count = (size_t)frames * (size_t)w->channels;
    // WAV data is little-endian; write byte by byte so the host order does
    // not matter.
    unsigned char chunk[4096];
    size_t done = 0;
    while (done < count) {
        size_t n = 0;
        while (done < count && n + 2 <= sizeof chunk) {
            const uint16_t v = (uint16_t)samples[done++];
            chunk[n++] = (unsigned char)(v & 0xFF);
            chunk[n++] = (unsigned char)(v >> 8);
        }
        if (std::fwrite(chunk, 1, n, w->file) != n) return 0;
        w->dataBytes += n;
    }
    return 1;
}

int WavClose(KVE_WavWriter* w) {
    if (!w || !w->file) return 0;
    int ok = 1;
    // The RIFF size (data size + 36) holds 32 bits: a longer capture keeps
    // its first 4 GB, a whole number of frames.
    constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - 36u - 3u;  // a multiple of 4
    const uint32_t bytes = w->dataBytes > kMaxDataBytes ? kMaxDataBytes : (uint32_t)w->dataBytes;
    unsigned char h[44];
    BuildHeader(h, w->channels, w->rate, bytes);
    if (std::fseek(w->file, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, w->file) != sizeof h) ok = 0;
    if (std::fclose(w->file) != 0) ok = 0;
    w->file = nullptr;
    return ok;
}
