// Decoding of sound files with libsndfile into the mono 16-bit samples that
// positioned playback needs (several channels are mixed down).
#include <sndfile.h>
#include <sys/stat.h>

#include <cstdlib>

#include "sound/KVE_Sound.h"

namespace {
// Longest sample accepted: 10 minutes at 192 kHz.
constexpr sf_count_t kMaxFrames = (sf_count_t)192000 * 600;
constexpr int kMaxChannels = 16;
}  // namespace

int DecodeSoundFile(const char* path, short** samples, long* frames, int* rate) {
    if (!path || !samples || !frames || !rate) return 0;
    *samples = nullptr;
    *frames = 0;
    *rate = 0;
    // Only plain files: opening a pipe would wait for a writer for ever, and
    // a device could feed data without end.
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    SF_INFO info = {};
    SNDFILE* sf = sf_open(path, SFM_READ, &info);
    if (!sf) return 0;
    if (info.frames <= 0 || info.frames > kMaxFrames || info.channels < 1 || info.channels > kMaxChannels ||
        info.samplerate < 1000 || info.samplerate > 192000) {
        sf_close(sf);
        return 0;
    }
    // The frame count comes from the file's header, which a small file can
    // inflate: the samples grow with what is really decoded, doubling.
    sf_count_t room = info.frames < 65536 ? info.frames : 65536;
    short* out = (short*)std::malloc((size_t)room * sizeof(short));
    float* chunk = (float*)std::malloc((size_t)4096 * (size_t)info.channels * sizeof(float));
    if (!out || !chunk) {
        std::free(out);
        std::free(chunk);
        sf_close(sf);
        return 0;
    }
    sf_count_t done = 0;
    while (done < info.frames) {
        sf_count_t want = info.frames - done;
        if (want > 4096) want = 4096;
        const sf_count_t got = sf_readf_float(sf, chunk, want);
        if (got <= 0) break;
        if (done + got > room) {
            sf_count_t grown = room * 2;
            if (grown < done + got) grown = done + got;
            if (grown > info.frames) grown = info.frames;
            short* bigger = (short*)std::realloc(out, (size_t)grown * sizeof(short));
            if (!bigger) break;
            out = bigger;
            room = grown;
        }
        for (sf_count_t i = 0; i < got; ++i) {
            float sum = 0.0f;
            for (int c = 0; c < info.channels; ++c) sum += chunk[i * info.channels + c];
            float v = sum / (float)info.channels;
            if (!(v >= -1.0f)) v = -1.0f;  // also catches NaN
            if (v > 1.0f) v = 1.0f;
            out[done + i] = (short)(v * 32767.0f);
        }
        done += got;
    }
    std::free(chunk);
    sf_close(sf);
    if (done <= 0) {
        std::free(out);
        return 0;
    }
    *samples = out;
    *frames = (long)done;
    *rate = info.samplerate;
    return 1;
}
