// The sound bank: 256 sample slots, 32 channels (OpenAL sources), one-shot
// and looped 3D playback with distance attenuation, channel positions and
// stopping, and the beep tone.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "script/KVE_Diagnostics.h"
#include "script/KVE_Scripts.h"
#include "sound/sound_internal.h"

// Each slot owns its record (made with new, freed with delete by FreeSampleSlot and
// ResetSoundBank); a null entry is an empty slot.
KVE_Sample* gAllSamples[kNumSampleSlots] = {};
int gScriptChannel = kAnyFreeChannel;
// One OpenAL source per channel, generated together by KVE_CreateSoundChannels; they may be used
// only while gChannelsReady is set, which every channel function checks first.
ALuint gChannelSources[kNumSoundChannels] = {};
int gChannelsReady = 0;
// 0 means no beep: PlayBeep then does nothing.
ALuint gBeepBuffer = 0;

namespace {
inline bool ValidSlot(int slot) { return slot >= 0 && slot < kNumSampleSlots; }

// The diagnostic of a sound that could not be loaded: missing, or there but
// not a sound the player can decode.
void DiagnoseSoundFile(const char* fileName) {
    const std::string path = std::string(routePath) + fileName;
    struct stat info;
    // A directory at the path is reported as a missing file, not as an unreadable one.
    if (stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
        KVE_DiagnoseHere(("\"" + path + "\" is not a readable sound file").c_str());
    } else {
        KVE_DiagnoseMissingFile("sound", fileName, ("\"" + path + "\"").c_str());
    }
}
inline bool ValidChannel(int c) { return c >= 0 && c < kNumSoundChannels; }

// A paused source counts as busy, so PickChannel never takes it for a new sound and
// ChannelIsPlaying reports 1 for it.
bool SourceIsBusy(ALuint src) {
    ALint state = AL_STOPPED;
    alGetSourcei(src, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || state == AL_PAUSED;
}

// A channel for a play: the one asked for, or the first that is silent.
int PickChannel(int wanted) {
    // The scan starts at channel 0, so the lowest silent channel wins; with all 32 busy the play
    // is dropped. A named channel is returned even while it plays, and the caller then cuts that
    // sound off.
    if (wanted == kAnyFreeChannel) {
        for (int c = 0; c < kNumSoundChannels; ++c)
            if (!SourceIsBusy(gChannelSources[c])) return c;
        return -1;
    }
    return ValidChannel(wanted) ? wanted : -1;
}

// Detaches a buffer from every channel that holds it, so it can be deleted.
void DetachBuffer(ALuint buffer) {
    if (!gChannelsReady) return;
    for (int c = 0; c < kNumSoundChannels; ++c) {
        ALint b = 0;
        alGetSourcei(gChannelSources[c], AL_BUFFER, &b);
        // OpenAL cannot delete a buffer that a source still holds, so every holder is stopped and
        // emptied first.
        if ((ALuint)b == buffer) {
            alSourceStop(gChannelSources[c]);
            alSourcei(gChannelSources[c], AL_BUFFER, 0);
        }
    }
}

void CreateBeepBuffer() {
    // 880 Hz for 150 ms with a short fade in and out.
    constexpr int kRate = 22050;
    // 22050 * 150 / 1000 = 3307 frames; kFade = 22050 / 200 = 110 frames, about 5 ms.
    constexpr int kFrames = kRate * 150 / 1000;
    constexpr int kFade = kRate / 200;
    static short tone[kFrames];
    for (int i = 0; i < kFrames; ++i) {
        double env = 1.0;
        // The envelope ramps up over the first 110 frames and down over the last 110: i = 55 gives
        // 0.5, and the last frame (i = 3306) gives 1/110.
        if (i < kFade) env = (double)i / kFade;
        if (kFrames - i < kFade) env = (double)(kFrames - i) / kFade;
        // A peak of 12000 stays well inside the 16-bit range of 32767.
        tone[i] = (short)(12000.0 * env * std::sin(2.0 * 3.14159265358979323846 * 880.0 * i / kRate));
    }
    alGenBuffers(1, &gBeepBuffer);
    if (alGetError() != AL_NO_ERROR) {
        gBeepBuffer = 0;
        return;
    }
    alBufferData(gBeepBuffer, AL_FORMAT_MONO16, tone, (ALsizei)sizeof tone, kRate);
}

void ResetSoundBank() {
    // The device's reset has deleted the OpenAL objects; forget the records.
    for (int i = 0; i < kNumSampleSlots; ++i) {
        delete gAllSamples[i];
        gAllSamples[i] = nullptr;
    }
    gScriptChannel = kAnyFreeChannel;
}
KVE_ResetRegistration gResetSoundBank(ResetSoundBank);

// On any failure *out stays null and 0 is returned; the decoded samples are freed on every path
// once uploaded or abandoned.
int LoadSampleFromPath(const char* path, KVE_Sample** out) {
    *out = nullptr;
    short* samples = nullptr;
    long frames = 0;
    int rate = 0;
    if (!DecodeSoundFile(path, &samples, &frames, &rate)) return 0;
    KVE_Sample* s = new KVE_Sample{};
    s->minDistance = kSoundMinDistance;
    s->maxDistance = kSoundMaxDistance;
    s->frames = frames;
    // Clears any pending error so the check below sees only alGenBuffers.
    alGetError();
    alGenBuffers(1, &s->buffer);
    if (alGetError() != AL_NO_ERROR) {
        std::free(samples);
        delete s;
        return 0;
    }
    // The byte size is two per mono frame: 44100 frames upload as 88200 bytes.
    alBufferData(s->buffer, AL_FORMAT_MONO16, samples, (ALsizei)(frames * (long)sizeof(short)), rate);
    std::free(samples);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &s->buffer);
        delete s;
        return 0;
    }
    *out = s;
    return 1;
}
}  // namespace

void KVE_CreateSoundChannels() {
    alGetError();
    alGenSources(kNumSoundChannels, gChannelSources);
    gChannelsReady = alGetError() == AL_NO_ERROR;
    if (!gChannelsReady) return;
    // The beep is made only once the sources exist.
    CreateBeepBuffer();
}

void KVE_DestroySoundChannels() {
    if (gChannelsReady) {
        for (int c = 0; c < kNumSoundChannels; ++c) {
            alSourceStop(gChannelSources[c]);
            alSourcei(gChannelSources[c], AL_BUFFER, 0);
        }
        alDeleteSources(kNumSoundChannels, gChannelSources);
    }
    // Slots are freed while gChannelsReady is still set, so their OpenAL buffers are deleted as
    // well as their records.
    for (int i = 0; i < kNumSampleSlots; ++i) FreeSampleSlot(i);
    if (gBeepBuffer) alDeleteBuffers(1, &gBeepBuffer);
    gBeepBuffer = 0;
    gChannelsReady = 0;
}

void FreeSampleSlot(int slot) {
    if (!ValidSlot(slot) || !gAllSamples[slot]) return;
    // Without channels only the record is freed.
    if (gChannelsReady) {
        DetachBuffer(gAllSamples[slot]->buffer);
        alDeleteBuffers(1, &gAllSamples[slot]->buffer);
    }
    delete gAllSamples[slot];
    gAllSamples[slot] = nullptr;
}

int LoadSampleIntoSlot(int slot, const char* fileName) {
    if (!ValidSlot(slot) || !fileName) return 0;
    // The old sample goes even when the new load fails, leaving the slot empty.
    FreeSampleSlot(slot);
    if (!gChannelsReady) return 0;

    char path[kPathSize * 2];
    std::snprintf(path, sizeof path, "%s%s", routePath, fileName);
    KVE_Sample* s = nullptr;
    if (!LoadSampleFromPath(path, &s)) {
        // Second try with the name's "/" separators turned into ":".
        char alt[kPathSize];
        KVE_CopyString(alt, fileName);
        for (char* p = alt; *p; ++p)
            if (*p == '/') *p = ':';
        std::snprintf(path, sizeof path, "%s:%s", routePath, alt);
        LoadSampleFromPath(path, &s);
    }
    gAllSamples[slot] = s;
    if (!s) {
        char msg[kPathSize + 64];
        std::snprintf(msg, sizeof msg, "//Error loading sound: \"%s\"\n", fileName);
        OutputToConsole(msg);
        DiagnoseSoundFile(fileName);
        return 0;
    }
    return 1;
}

int PlaySampleInSlot(int slot, float x, float y, float z, int looped) {
    if (!ValidSlot(slot) || !gChannelsReady) return -1;
    KVE_Sample* s = gAllSamples[slot];
    if (!s) return -1;
    // Every play resets the distances, so nothing earlier carries over.
    s->minDistance = kSoundMinDistance;
    s->maxDistance = kSoundMaxDistance;
    s->looped = looped ? 1 : 0;
    const int c = PickChannel(gScriptChannel);
    if (c < 0) return -1;
    const ALuint src = gChannelSources[c];
    // The source is stopped before its buffer is swapped, since OpenAL will not rebind a playing
    // source.
    alSourceStop(src);
    alSourcei(src, AL_BUFFER, (ALint)s->buffer);
    alSourcei(src, AL_LOOPING, s->looped ? AL_TRUE : AL_FALSE);
    alSourcei(src, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(src, AL_REFERENCE_DISTANCE, s->minDistance);
    alSourcef(src, AL_MAX_DISTANCE, s->maxDistance);
    // Under the inverse clamped model chosen at start-up, gain = 4 / (4 + (d - 4)): 0.5 at
    // distance 8, 0.004 at 1000 and beyond.
    alSourcef(src, AL_ROLLOFF_FACTOR, 1.0f);
    SetALPosition(src, x, y, z);
    alSource3f(src, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSourcef(src, AL_GAIN, 255.0f / 255.0f);
    alSourcePlay(src);
    // The caller can later move, test or stop this channel.
    return c;
}

void SetChannelPosition(int channel, float x, float y, float z) {
    // Channel -1 and any number outside 0..31 are ignored.
    if (!ValidChannel(channel) || !gChannelsReady) return;
    SetALPosition(gChannelSources[channel], x, y, z);
    alSource3f(gChannelSources[channel], AL_VELOCITY, 0.0f, 0.0f, 0.0f);
}

void StopChannel(int channel) {
    if (!ValidChannel(channel) || !gChannelsReady) return;
    alSourceStop(gChannelSources[channel]);
}

int ChannelIsPlaying(int channel) {
    if (!ValidChannel(channel) || !gChannelsReady) return 0;
    return SourceIsBusy(gChannelSources[channel]) ? 1 : 0;
}

void PlayBeep() {
    if (!gChannelsReady || !gBeepBuffer) return;
    // The beep only ever takes a silent channel; when all are busy it is skipped.
    const int c = PickChannel(kAnyFreeChannel);
    if (c < 0) return;
    const ALuint src = gChannelSources[c];
    alSourceStop(src);
    alSourcei(src, AL_BUFFER, (ALint)gBeepBuffer);
    alSourcei(src, AL_LOOPING, AL_FALSE);
    // Heard at the listener, wherever the listener is.
    alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(src, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(src, AL_GAIN, 1.0f);
    alSourcePlay(src);
}
