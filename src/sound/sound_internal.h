// State shared by the sound files: the channels (OpenAL sources) and the
// beep's buffer, created when the device starts.
#pragma once

#include <AL/al.h>

#include "sound/KVE_Sound.h"

extern ALuint gChannelSources[kNumSoundChannels];
extern int gChannelsReady;  // 1 while the sources exist
extern ALuint gBeepBuffer;  // 0 when there is none

// Creates the channels and the beep tone in the current context.
void KVE_CreateSoundChannels();
// Stops and deletes the channels, the beep and every loaded sample.
void KVE_DestroySoundChannels();

// The game's sound calls place the listener facing +z with +y up and expect
// +x on its right, which is a left-handed frame; OpenAL's frame is
// right-handed. Mirroring z on the way in keeps left and right where the
// game means them (distances do not change).
inline void SetALPosition(ALuint source, float x, float y, float z) { alSource3f(source, AL_POSITION, x, y, -z); }
