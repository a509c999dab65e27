// Sound instructions: loading samples into slots, one-shot and looped 3D
// plays, the script channel, its position, and stopping.
#include <cstdio>

#include "script/KVE_Scripts.h"
#include "script/operand_fields.h"
#include "shell/KVE_GamePath.h"
#include "sound/KVE_Sound.h"

namespace {
// "%d,%f,%f,%f": slot and position; empty: i1, f1, f2, f3.
void ReadSlotAndPosition(const char* parms, int* slot, float* x, float* y, float* z) {
    if (!parms || !parms[0]) {
        *slot = gScriptVars.ints[0];
        *x = (float)gScriptVars.floats[0];
        *y = (float)gScriptVars.floats[1];
        *z = (float)gScriptVars.floats[2];
        return;
    }
    *slot = -1;
    *x = *y = *z = 0.0f;
    KVE_Scan(parms, KVE_Read::kIntThreeFloats, slot, x, y, z);
}

// "%d": a number; empty: i1. Returns 0 when none could be read.
int ReadNumberOrI1(const char* parms, int* value) {
    if (!parms || !parms[0]) {
        *value = gScriptVars.ints[0];
        return 1;
    }
    return KVE_ScanInt(parms, value);
}

void Play(const char* parms, int looped) {
    if (!gFMODIsOn) return;
    int slot;
    float x, y, z;
    ReadSlotAndPosition(parms, &slot, &x, &y, &z);
    PlaySampleInSlot(slot, x, y, z, looped);
}
}  // namespace

void kveinstr_sndload(char* parms, char* buffer) {
    (void)buffer;
    if (!gFMODIsOn) return;
    char name[kRegisterStringSize];
    int slot = -1;
    if (!parms || !parms[0]) {
        KVE_CopyString(name, gScriptVars.strings[0]);
        slot = gScriptVars.ints[0];
    } else if (KVE_ScanQuotedName(parms, name, sizeof name, &slot) != 2) {
        return;
    }
    // Slots outside the bank change nothing; sounds come from inside the
    // game folder only.
    if (slot < 0 || slot >= kNumSampleSlots || !KVE_PathInGameFolder(name, "sndload")) return;
    LoadSampleIntoSlot(slot, name);
}

void kveinstr_sndplay(char* parms, char* buffer) {
    (void)buffer;
    Play(parms, 0);
}

void kveinstr_sndloop(char* parms, char* buffer) {
    (void)buffer;
    Play(parms, 1);
}

void kveinstr_sndstop(char* parms, char* buffer) {
    (void)buffer;
    if (!gFMODIsOn) return;
    int channel;
    if (ReadNumberOrI1(parms, &channel)) StopChannel(channel);
}

void kveinstr_channel(char* parms, char* buffer) {
    (void)buffer;
    if (!gFMODIsOn) return;
    int channel;
    if (ReadNumberOrI1(parms, &channel)) gScriptChannel = channel;
}

void kveinstr_chanpos(char* parms, char* buffer) {
    (void)buffer;
    if (!gFMODIsOn) return;
    float x = 0, y = 0, z = 0;
    if (!parms || !parms[0]) {
        x = (float)gScriptVars.floats[0];
        y = (float)gScriptVars.floats[1];
        z = (float)gScriptVars.floats[2];
    } else {
        KVE_Scan(parms, KVE_Read::kThreeFloats, &x, &y, &z);
    }
    SetChannelPosition(gScriptChannel, x, y, z);
}
