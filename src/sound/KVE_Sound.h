// The sound bank: 256 numbered sample slots filled from sound files
// (decoded with libsndfile), played as positioned 3D sounds on OpenAL Soft
// channels, with the listener at the player. The output goes to the sound
// device, to a silent device, or into a WAV file rendered in step with the
// game clock.
#pragma once

#include "KVE.h"

constexpr int kNumSampleSlots = 256;
constexpr int kNumSoundChannels = 32;
constexpr int kSoundMixRate = 44100;
// The channel number that asks for any free channel.
constexpr int kAnyFreeChannel = -1;
// Distances between which a sound fades with distance.
constexpr float kSoundMinDistance = 4.0f;
constexpr float kSoundMaxDistance = 1000.0f;

// One loaded sample: an OpenAL buffer and the settings played with it.
struct KVE_Sample {
    unsigned int buffer;  // OpenAL buffer name
    int looped;           // mode set by the last play: 1 looping, 0 one-shot
    float minDistance, maxDistance;
    long frames;          // length in sample frames (mono)
};

extern KVE_Sample* gAllSamples[kNumSampleSlots];
extern int gScriptChannel;  // channel for play, loop and position; -1 any free
extern int gFMODIsOn;       // sound instructions act only while set

enum class KVE_SoundOutput {
    Device,   // the system's default sound device
    Silent,   // mixed and thrown away (headless runs)
    Capture,  // mixed into a WAV file in step with the game clock
};

// Starts the sound library. Returns 1 when the output goes where asked; 0
// after one console line when no sound device could be opened (the sound is
// then mixed into the silent device) or the library does not start at all
// (the game runs on without sound). Never shows a dialog. capturePath names
// the WAV file for KVE_SoundOutput::Capture.
int KVE_SoundInit(KVE_SoundOutput output, const char* capturePath);
// Finishes a capture (renders up to the game clock, completes the WAV file)
// and closes the device.
void KVE_SoundShutdown();
// 1 while a device and context are working.
int KVE_SoundIsWorking();
// Renders the mix up to the given game time when capturing or silent.
void KVE_SoundAdvanceTo(unsigned long gameTimeMs);

// Loads a sound file (name relative to the game folder) into slot n,
// freeing what the slot held first. Slots outside 0..255 change nothing.
// Returns 1 when the slot holds a sample afterwards.
int LoadSampleIntoSlot(int slot, const char* fileName);
// Frees the sample of a slot.
void FreeSampleSlot(int slot);
// Plays slot n once or looped on gScriptChannel at (x, y, z). Returns the
// channel used, or -1 when nothing was played.
int PlaySampleInSlot(int slot, float x, float y, float z, int looped);
// Moves the sound on a channel; channel -1 addresses no sound.
void SetChannelPosition(int channel, float x, float y, float z);
// Stops the sound on a channel.
void StopChannel(int channel);
// 1 while a sound plays on the channel.
int ChannelIsPlaying(int channel);
// Places the listener at pos facing +z with +y up, no velocity.
void SetListenerAttributes(vector_type pos);
// A short tone through the same layer (the system beep).
void PlayBeep();
// Decodes a sound file into mono 16-bit samples. Returns 1 on success.
int DecodeSoundFile(const char* path, short** samples, long* frames, int* rate);
