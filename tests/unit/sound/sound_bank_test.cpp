// The sound bank on OpenAL Soft's loopback device: sample decoding (WAV and
// Ogg Vorbis), the
// slot range, loading over an occupied slot, channels, and the WAV capture
// that is silent until a sound plays.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "script/KVE_Scripts.h"
#include "sound/KVE_Sound.h"
#include "sound/wav_writer.h"
#include "temp_game_folder.h"

namespace {
using kvetest::Console;

// Writes a WAV file of a 440 Hz tone.
void WriteTone(const std::string& path, int channels, int rate, int frames) {
    std::vector<short> s((size_t)frames * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[(size_t)i * channels + c] = (short)(10000 * std::sin(2 * 3.14159265 * 440 * i / rate));
    KVE_WavWriter w;
    ASSERT_TRUE(WavOpen(&w, path.c_str(), channels, rate));
    ASSERT_TRUE(WavWrite(&w, s.data(), frames));
    ASSERT_TRUE(WavClose(&w));
}

std::vector<short> ReadWavSamples(const std::string& path, int* channels, int* rate) {
    std::ifstream f(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(f)), {});
    std::vector<short> out;
    if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0) return out;
    *channels = b[22] | b[23] << 8;
    *rate = b[24] | b[25] << 8 | b[26] << 16 | b[27] << 24;
    const uint32_t bytes = b[40] | b[41] << 8 | b[42] << 16 | (uint32_t)b[43] << 24;
    if (44 + bytes != b.size()) return out;
    for (size_t i = 44; i + 1 < b.size(); i += 2) out.push_back((short)(b[i] | b[i + 1] << 8));
    return out;
}

int Peak(const std::vector<short>& s, size_t from, size_t to) {
    int peak = 0;
    for (size_t i = from; i < to && i < s.size(); ++i) peak = std::max(peak, std::abs((int)s[i]));
    return peak;
}

class SoundTest : public kvetest::EngineTest {
protected:
    void SetUp() override {
        kvetest::EngineTest::SetUp();
        ASSERT_TRUE(game_.Enter("kve_sound_"));
        dir_ = game_.Path();
        std::filesystem::create_directories("Sounds");
        WriteTone("Sounds/tone.wav", 1, 22050, 22050 / 4);
        WriteTone("Sounds/stereo.wav", 2, 44100, 4410);
    }
    void TearDown() override {
        KVE_SoundShutdown();
        EXPECT_TRUE(game_.Leave());
        kvetest::EngineTest::TearDown();
    }
    kvetest::TempGameFolder game_;
    std::filesystem::path dir_;  // the game folder
};
}  // namespace

TEST_F(SoundTest, DecodingMixesChannelsDownAndRejectsNonSound) {
    short* s = nullptr;
    long frames = 0;
    int rate = 0;
    ASSERT_TRUE(DecodeSoundFile("Sounds/stereo.wav", &s, &frames, &rate));
    EXPECT_EQ(frames, 4410);
    EXPECT_EQ(rate, 44100);
    std::free(s);
    std::ofstream("Sounds/junk.wav") << "RIFF....WAVEjunk that is not a sound";
    EXPECT_FALSE(DecodeSoundFile("Sounds/junk.wav", &s, &frames, &rate));
    EXPECT_FALSE(DecodeSoundFile("Sounds/missing.wav", &s, &frames, &rate));
    // A folder and a pipe nobody writes to (which must not block).
    EXPECT_FALSE(DecodeSoundFile("Sounds", &s, &frames, &rate));
    ASSERT_EQ(mkfifo("Sounds/pipe.wav", 0600), 0);
    EXPECT_FALSE(DecodeSoundFile("Sounds/pipe.wav", &s, &frames, &rate));
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator calls these for every allocation and release.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
namespace {
size_t gLargestAllocation = 0;
void NoteAllocation(const volatile void*, size_t size) {
    if (size > gLargestAllocation) gLargestAllocation = size;
}
void NoteRelease(const volatile void*) {}
}  // namespace

// A 42-byte FLAC file whose header claims 100 million frames, with no audio
// after it: the decoder's room follows what it decodes, not the claim.
TEST_F(SoundTest, RoomForSamplesFollowsWhatIsDecodedNotTheHeader) {
    const uint64_t streamInfo = (uint64_t(44100) << 44) | (uint64_t(0) << 41) | (uint64_t(15) << 36) | 100000000u;
    std::string flac = "fLaC";
    flac += std::string("\x80\x00\x00\x22", 4);                 // last block: stream info, 34 bytes
    flac += std::string("\x10\x00\x10\x00\0\0\0\0\0\0", 10);  // block sizes 4096, frame sizes unknown
    for (int k = 7; k >= 0; --k) flac += char((streamInfo >> (8 * k)) & 0xff);
    flac += std::string(16, '\0');  // no checksum
    std::ofstream("Sounds/claims.flac", std::ios::binary) << flac;
    short* s = nullptr;
    long frames = 0;
    int rate = 0;
    __sanitizer_install_malloc_and_free_hooks(NoteAllocation, NoteRelease);
    gLargestAllocation = 0;
    const int decoded = DecodeSoundFile("Sounds/claims.flac", &s, &frames, &rate);
    __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
    if (decoded) std::free(s);
    EXPECT_EQ(decoded, 0);
    EXPECT_LT(gLargestAllocation, size_t(1) << 20);
}
#endif

TEST_F(SoundTest, OggVorbisSoundsLoadAndPlay) {
    // Half a second of a stereo 440 Hz tone, encoded with the same library.
    SF_INFO info = {};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* out = sf_open("Sounds/tone.ogg", SFM_WRITE, &info);
    ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
    std::vector<float> tone(44100);
    for (size_t i = 0; i < tone.size(); i += 2)
        tone[i] = tone[i + 1] = 0.5f * (float)std::sin(2 * 3.14159265 * 440 * (double)(i / 2) / 44100);
    ASSERT_EQ(sf_writef_float(out, tone.data(), 22050), 22050);
    sf_close(out);

    ASSERT_TRUE(KVE_SoundInit(KVE_SoundOutput::Silent, nullptr));
    char parms[] = "\"Sounds/tone.ogg\",7";
    kveinstr_sndload(parms, nullptr);
    ASSERT_NE(gAllSamples[7], nullptr) << Console();
    EXPECT_EQ(gAllSamples[7]->frames, 22050);
    EXPECT_GE(PlaySampleInSlot(7, 0, 0, 0, 0), 0);
    EXPECT_TRUE(Console().empty()) << Console();
}

TEST_F(SoundTest, SlotsOutsideTheBankAreRejected) {
    ASSERT_TRUE(KVE_SoundInit(KVE_SoundOutput::Silent, nullptr));
    for (int slot : {-1, 256, 300}) {
        EXPECT_FALSE(LoadSampleIntoSlot(slot, "Sounds/tone.wav")) << slot;
        EXPECT_EQ(PlaySampleInSlot(slot, 0, 0, 0, 0), -1) << slot;
    }
    char parms[] = "\"Sounds/tone.wav\",300";
    kveinstr_sndload(parms, nullptr);
    for (KVE_Sample* s : gAllSamples) EXPECT_EQ(s, nullptr);
}

TEST_F(SoundTest, LoadingReplacesTheSampleAndReportsFailures) {
    ASSERT_TRUE(KVE_SoundInit(KVE_SoundOutput::Silent, nullptr));
    ASSERT_TRUE(LoadSampleIntoSlot(3, "Sounds/tone.wav"));
    EXPECT_EQ(gAllSamples[3]->frames, 22050 / 4);
    ASSERT_TRUE(LoadSampleIntoSlot(3, "Sounds/stereo.wav"));
    EXPECT_EQ(gAllSamples[3]->frames, 4410);
    EXPECT_FALSE(LoadSampleIntoSlot(3, "Sounds/missing.wav"));
    EXPECT_EQ(gAllSamples[3], nullptr);
    EXPECT_EQ(Console(), "//Error loading sound: \"Sounds/missing.wav\"\n");
    EXPECT_EQ(PlaySampleInSlot(3, 0, 0, 0, 0), -1);  // an empty slot plays nothing
}

TEST_F(SoundTest, PlaysGoToTheScriptChannelOrAFreeOne) {
    ASSERT_TRUE(KVE_SoundInit(KVE_SoundOutput::Silent, nullptr));
    ASSERT_TRUE(LoadSampleIntoSlot(0, "Sounds/tone.wav"));
    EXPECT_EQ(gScriptChannel, -1);
    const int first = PlaySampleInSlot(0, 1, 2, 3, 0);
    const int second = PlaySampleInSlot(0, 1, 2, 3, 1);
    EXPECT_GE(first, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(gAllSamples[0]->looped, 1);  // the mode stays on the sample
    EXPECT_TRUE(ChannelIsPlaying(second));
    char ch[] = "5";
    kveinstr_channel(ch, nullptr);
    EXPECT_EQ(PlaySampleInSlot(0, 0, 0, 0, 0), 5);
    char stop[] = "5";
    kveinstr_sndstop(stop, nullptr);
    EXPECT_FALSE(ChannelIsPlaying(5));
    // A looped play keeps going after the sample's length.
    KVE_SoundAdvanceTo(2000);
    EXPECT_TRUE(ChannelIsPlaying(second));
    EXPECT_FALSE(ChannelIsPlaying(first));
}

TEST_F(SoundTest, CaptureIsSilentUntilASoundPlays) {
    const std::string out = (dir_ / "out.wav").string();
    ASSERT_TRUE(KVE_SoundInit(KVE_SoundOutput::Capture, out.c_str()));
    ASSERT_TRUE(LoadSampleIntoSlot(1, "Sounds/tone.wav"));
    SetListenerAttributes({0, 0, 0});
    KVE_SoundAdvanceTo(100);
    PlaySampleInSlot(1, 0, 0, -1, 0);
    KVE_SoundAdvanceTo(200);
    gCurrentTime = 300;
    KVE_SoundShutdown();  // renders up to the game clock, completes the file

    int channels = 0, rate = 0;
    std::vector<short> s = ReadWavSamples(out, &channels, &rate);
    ASSERT_EQ(channels, 2);
    ASSERT_EQ(rate, 44100);
    ASSERT_EQ(s.size(), 300u * 441u / 10u * 2u);
    EXPECT_LE(Peak(s, 0, 4410 * 2), 4);  // silence, give or take the output dither
    EXPECT_GT(Peak(s, 4410 * 2, 8820 * 2), 1000);
}

TEST_F(SoundTest, SoundInstructionsDoNothingWhileSoundIsOff) {
    gFMODIsOn = 0;
    char parms[] = "\"Sounds/tone.wav\",1";
    kveinstr_sndload(parms, nullptr);
    char ch[] = "4";
    kveinstr_channel(ch, nullptr);
    EXPECT_EQ(gAllSamples[1], nullptr);
    EXPECT_EQ(gScriptChannel, -1);
}

TEST_F(SoundTest, BeepIsAShortToneOnAFreeChannel) {
    const std::string out = (dir_ / "beep.wav").string();
    ASSERT_TRUE(KVE_SoundInit(KVE_SoundOutput::Capture, out.c_str()));
    char parms[] = "";
    kveinstr_beep(parms, nullptr);
    EXPECT_TRUE(ChannelIsPlaying(0));
    gCurrentTime = 400;
    KVE_SoundShutdown();
    int channels = 0, rate = 0;
    std::vector<short> s = ReadWavSamples(out, &channels, &rate);
    ASSERT_EQ(channels, 2);
    EXPECT_GT(Peak(s, 0, 4410 * 2), 1000);           // heard at once
    EXPECT_LE(Peak(s, 8820 * 2, s.size()), 4);       // and over after 0.2 s
}

TEST_F(SoundTest, OversizedCaptureKeepsConsistentWavSizes) {
    // The sizes of a capture longer than a WAV file can describe: the header
    // must not wrap around to a tiny RIFF size.
    const std::string out = (dir_ / "long.wav").string();
    KVE_WavWriter w;
    ASSERT_TRUE(WavOpen(&w, out.c_str(), 2, 44100));
    w.dataBytes = 5000000000ull;
    ASSERT_TRUE(WavClose(&w));
    std::ifstream f(out, std::ios::binary);
    unsigned char h[44];
    ASSERT_TRUE(f.read((char*)h, sizeof h));
    const uint32_t riff = h[4] | h[5] << 8 | h[6] << 16 | (uint32_t)h[7] << 24;
    const uint32_t data = h[40] | h[41] << 8 | h[42] << 16 | (uint32_t)h[43] << 24;
    EXPECT_EQ((uint64_t)riff, (uint64_t)data + 36);
    EXPECT_GT(data, 4000000000u);
    EXPECT_EQ(data % 4, 0u);  // whole stereo frames
}

TEST_F(SoundTest, SoundToTheRightOfTheListenerIsLouderOnTheRight) {
    // The listener faces +z with +y up; +x is on its right, as on the screen
    // of a camera at heading 0. A source at +z is straight ahead.
    struct Case {
        vector_type listener;
        float x, z;
        int louder;  // 0 left, 1 right, -1 the same
    };
    const Case cases[] = {
        {{0, 0, 0}, 6, 0, 1},   {{0, 0, 0}, -6, 0, 0},  {{0, 0, 0}, 0, 6, -1},
        {{10, 0, 0}, 4, 0, 0},  {{0, 0, 10}, 6, 10, 1}, {{0, 0, -10}, 0, 0, -1},
    };
    for (const Case& c : cases) {
        const std::string out = (dir_ / "pan.wav").string();
        ASSERT_TRUE(KVE_SoundInit(KVE_SoundOutput::Capture, out.c_str()));
        ASSERT_TRUE(LoadSampleIntoSlot(1, "Sounds/tone.wav"));
        SetListenerAttributes(c.listener);
        PlaySampleInSlot(1, c.x, 0, c.z, 0);
        gCurrentTime = 200;
        KVE_SoundShutdown();
        int channels = 0, rate = 0;
        std::vector<short> s = ReadWavSamples(out, &channels, &rate);
        ASSERT_EQ(channels, 2);
        int peak[2] = {0, 0};
        for (size_t i = 0; i < s.size(); ++i) peak[i % 2] = std::max(peak[i % 2], std::abs((int)s[i]));
        ASSERT_GT(peak[0] + peak[1], 1000) << c.x;
        if (c.louder < 0)
            EXPECT_NEAR(peak[0], peak[1], peak[0] / 20 + 4) << c.x << "," << c.z;
        else
            EXPECT_GT(peak[c.louder], 2 * peak[1 - c.louder]) << c.x << "," << c.z;
        KVE_ResetAllState();
    }
}

TEST_F(SoundTest, EmptyOperandsComeFromTheRegisters) {
    ASSERT_TRUE(KVE_SoundInit(KVE_SoundOutput::Silent, nullptr));
    KVE_CopyString(gScriptVars.strings[0], "Sounds/tone.wav");
    gScriptVars.ints[0] = 7;
    char empty[] = "";
    kveinstr_sndload(empty, nullptr);  // s1 into slot i1
    ASSERT_NE(gAllSamples[7], nullptr);
    kveinstr_channel(empty, nullptr);  // channel i1
    EXPECT_EQ(gScriptChannel, 7);
    kveinstr_sndloop(empty, nullptr);  // slot i1 looped on channel 7
    EXPECT_EQ(gAllSamples[7]->looped, 1);
    EXPECT_TRUE(ChannelIsPlaying(7));
    kveinstr_chanpos(empty, nullptr);
    EXPECT_TRUE(ChannelIsPlaying(7));
    kveinstr_sndstop(empty, nullptr);  // channel i1
    EXPECT_FALSE(ChannelIsPlaying(7));
    kveinstr_sndplay(empty, nullptr);
    EXPECT_EQ(gAllSamples[7]->looped, 0);
    EXPECT_TRUE(ChannelIsPlaying(7));
}
