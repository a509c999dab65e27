// Starting and stopping the sound library (OpenAL Soft): the default device
// for a normal run, or its loopback device, which mixes only when asked to,
// for silent headless runs and for capturing the mix into a WAV file in step
// with the game clock.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "script/KVE_Scripts.h"
#include "sound/sound_internal.h"
#include "sound/wav_writer.h"

int gFMODIsOn = 0;

namespace {
ALCdevice* gDevice = nullptr;
ALCcontext* gContext = nullptr;
bool gLoopback = false;
bool gCapturing = false;
KVE_WavWriter gWav;
unsigned long long gRenderedFrames = 0;  // frames mixed so far (loopback)

LPALCLOOPBACKOPENDEVICESOFT pLoopbackOpen = nullptr;
LPALCISRENDERFORMATSUPPORTEDSOFT pIsRenderFormatSupported = nullptr;
LPALCRENDERSAMPLESSOFT pRenderSamples = nullptr;

constexpr int kOutputChannels = 2;
constexpr long kRenderChunkFrames = 4096;

// Sound is optional: when it cannot start the game runs on silently and the
// console says so once.
const char kNoSoundDevice[] = "// No sound device could be opened: the game runs without sound.\n";
const char kSoundStartError[] = "// The sound library could not be started: the game runs without sound.\n";

bool OpenLoopback() {
    pLoopbackOpen = (LPALCLOOPBACKOPENDEVICESOFT)alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT");
    pIsRenderFormatSupported =
        (LPALCISRENDERFORMATSUPPORTEDSOFT)alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT");
    pRenderSamples = (LPALCRENDERSAMPLESSOFT)alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
    if (!pLoopbackOpen || !pIsRenderFormatSupported || !pRenderSamples) return false;
    gDevice = pLoopbackOpen(nullptr);
    if (!gDevice) return false;
    if (!pIsRenderFormatSupported(gDevice, kSoundMixRate, ALC_STEREO_SOFT, ALC_SHORT_SOFT)) return false;
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                            ALC_FREQUENCY, kSoundMixRate, 0};
    gContext = alcCreateContext(gDevice, attrs);
    return gContext != nullptr;
}

// While the sound library looks for a device, the sound system's own
// complaints (ALSA's and OpenAL's lines about missing cards) are kept off
// standard error: the player says in one line what became of the sound.
class QuietStandardError {
public:
    QuietStandardError() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStandardError() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_ = -1;
};

bool OpenDefaultDevice() {
    QuietStandardError quiet;
    gDevice = alcOpenDevice(nullptr);
    if (!gDevice) return false;
    const ALCint attrs[] = {ALC_FREQUENCY, kSoundMixRate, 0};
    gContext = alcCreateContext(gDevice, attrs);
    return gContext != nullptr;
}

void CloseDevice() {
    if (gContext) {
        KVE_DestroySoundChannels();
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(gContext);
        gContext = nullptr;
    }
    if (gDevice) {
        alcCloseDevice(gDevice);
        gDevice = nullptr;
    }
    gLoopback = false;
}

void ResetSoundDevice() {
    if (gCapturing) WavClose(&gWav);
    gCapturing = false;
    CloseDevice();
    gRenderedFrames = 0;
    gFMODIsOn = 0;
}
KVE_ResetRegistration gResetSoundDevice(ResetSoundDevice);
}  // namespace

int KVE_SoundInit(KVE_SoundOutput output, const char* capturePath) {
    CloseDevice();
    gFMODIsOn = 1;
    gRenderedFrames = 0;
    bool ok = false;
    bool reported = false;
    if (output == KVE_SoundOutput::Device) {
        ok = OpenDefaultDevice() && alcMakeContextCurrent(gContext);
        if (!ok) {
            // No sound hardware (or no server): mix into the silent device
            // instead, so the sound instructions behave as with a device.
            CloseDevice();
            OutputToConsole(kNoSoundDevice);
            reported = true;
        }
    }
    if (!ok) {
        ok = OpenLoopback() && alcMakeContextCurrent(gContext);
        gLoopback = ok;
        if (!ok) {
            CloseDevice();
            if (!reported) OutputToConsole(kSoundStartError);
            return 0;
        }
    }
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    KVE_CreateSoundChannels();
    if (output == KVE_SoundOutput::Capture) {
        if (!capturePath || !WavOpen(&gWav, capturePath, kOutputChannels, kSoundMixRate)) {
            char msg[kPathSize + 64];
            std::snprintf(msg, sizeof msg, "Cannot write the sound capture file \"%s\".",
                          capturePath ? capturePath : "");
            OutputToDialog(msg);
        } else {
            gCapturing = true;
        }
    }
    return reported ? 0 : 1;
}

int KVE_SoundIsWorking() { return gContext != nullptr && gChannelsReady; }

void KVE_SoundAdvanceTo(unsigned long gameTimeMs) {
    if (!gLoopback || !gContext || !pRenderSamples) return;
    const unsigned long long target = (unsigned long long)gameTimeMs * kSoundMixRate / 1000ULL;
    short chunk[kRenderChunkFrames * kOutputChannels];
    while (gRenderedFrames < target) {
        unsigned long long left = target - gRenderedFrames;
        const long n = left > (unsigned long long)kRenderChunkFrames ? kRenderChunkFrames : (long)left;
        pRenderSamples(gDevice, chunk, n);
        if (gCapturing && !WavWrite(&gWav, chunk, n)) {
            OutputToDialog("Writing the sound capture file failed; the capture stops here.");
            WavClose(&gWav);
            gCapturing = false;
        }
        gRenderedFrames += (unsigned long long)n;
    }
}

void KVE_SoundShutdown() {
    if (gLoopback) KVE_SoundAdvanceTo(gCurrentTime);
    if (gCapturing) {
        if (!WavClose(&gWav)) OutputToDialog("Completing the sound capture file failed.");
        gCapturing = false;
    }
    CloseDevice();
}

void SetListenerAttributes(vector_type pos) {
    if (!gContext) return;
    // Facing +z with +y up in the game's frame; z is mirrored into OpenAL's
    // (see SetALPosition).
    alListener3f(AL_POSITION, pos.x, pos.y, -pos.z);
    alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_ORIENTATION, orientation);
}
