// A 16-bit PCM WAV file written in pieces: the header is completed when the
// file is closed.
#pragma once

#include <cstdint>
#include <cstdio>

struct KVE_WavWriter {
    FILE* file = nullptr;
    int channels = 2;
    int rate = 44100;
    uint64_t dataBytes = 0;
};

// Creates the file and writes a header with open sizes. Returns 1 on success.
int WavOpen(KVE_WavWriter* w, const char* path, int channels, int rate);
// Appends interleaved 16-bit samples (frames x channels values).
int WavWrite(KVE_WavWriter* w, const short* samples, long frames);
// Fills in the sizes and closes the file. Returns 1 when everything was written.
int WavClose(KVE_WavWriter* w);
