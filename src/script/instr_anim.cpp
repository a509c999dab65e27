// The animation and pose instructions of the current object: starting a
// skeletal animation (poseanim), remembering start times (pushAnim),
// stopping all animations (straight), the plain pose (setPose), and showing
// a texture animation on a material (anim).
#include <cmath>
#include <cstdio>
#include <cstring>

#include "models/KVE_Models.h"
#include "render/KVE_Textures.h"
#include "script/KVE_Scripts.h"
#include "script/operand_fields.h"
#include "script/instr_seconds.h"
#include "script/instr_words.h"

namespace {
constexpr int kWordSize = 64;  // loop and flag words; longer ones are cut

kvnmdl* SelectedModel() { return selHuman ? selHuman->mdl : nullptr; }

// A flag word, or b1 when the parameter text is empty.
int FlagOrB1(const char* parms) {
    if (!parms || !parms[0]) return gScriptVars.bools[0] ? 1 : 0;
    return KVE_IsWord(parms, "true") ? 1 : 0;
}
}  // namespace

void kveinstr_poseanim(char* parms, char* buffer) {
    (void)buffer;
    kvnmdl* mdl = SelectedModel();
    if (!mdl) return;
    char name[kModelNameSize] = "";
    float shift = 0.0f;
    int looping = 0;
    if (!parms || !parms[0]) {
        KVE_CopyString(name, gScriptVars.strings[0]);
        shift = static_cast<float>(gScriptVars.floats[0]);
        looping = gScriptVars.bools[0] ? 1 : 0;
    } else {
        float f = 0.0f;
        char word[kWordSize] = "";
        KVE_Scan(parms, KVE_Read::kPoseAnim, name, &f, word);
        shift = f;
        looping = KVE_EqualString(word, "true");
    }
    for (unsigned int k = 0; k < mdl->numAnimations && mdl->animations; ++k) {
        kvnanim* anim = &mdl->animations[k];
        if (!KVE_EqualString(anim->signature, name)) continue;
        anim->looping = looping;
        ScanAnimationForBoneTimelines(mdl, anim, KVE_SecondsToMs(shift));
        break;
    }
    UpdateModelBones(mdl, gCurrentTime);
}

void kveinstr_pushAnim(char* parms, char* buffer) {
    (void)buffer;
    int slot = gScriptVars.ints[0];
    if (parms && parms[0]) {
        slot = 0;
        KVE_ScanInt(parms, &slot);
    }
    // Slot 1..3 is element 0..2; anything else is clamped.
    long index = static_cast<long>(slot) - 1;
    if (index < 0) index = 0;
    if (index > 2) index = 2;
    kvnmdl* mdl = SelectedModel();
    if (!mdl || !mdl->timelines) return;
    for (unsigned int b = 0; b <= mdl->numBones; ++b) mdl->timelines[b].timeOffset[index] = gCurrentTime;
}

void kveinstr_straight(char* parms, char* buffer) {
    (void)buffer;
    kvnmdl* mdl = SelectedModel();
    if (!mdl) return;
    const int zero = FlagOrB1(parms);
    if (mdl->timelines) {
        for (unsigned int b = 0; b <= mdl->numBones; ++b) {
            kvnbonetimeline& tl = mdl->timelines[b];
            delete[] tl.instructions;
            tl.instructions = nullptr;
            tl.numInstructions = 0;
            tl.whichAnimation = nullptr;
        }
    }
    if (!zero || !mdl->bones) return;
    for (unsigned int b = 0; b <= mdl->numBones; ++b) {
        kvnbone& bone = mdl->bones[b];
        bone.xang = bone.yang = bone.zang = 0.0f;
        bone.xmod = bone.ymod = bone.zmod = 0.0f;
    }
}

void kveinstr_setPose(char* parms, char* buffer) {
    (void)buffer;
    if (!selHuman) return;
    // The pose name is read but no pose is looked up: the plain pose is the
    // one the bones give.
    char name[64];
    KVE_ScanNameOrText(parms ? parms : "", name, sizeof name);
    selHuman->onlyLastPose = 0;
    selHuman->onlyFirstPose = 0;
    selHuman->weight = 100.0f;
    selHuman->targeting = 0;
    selHuman->animating = 0;
}

void kveinstr_anim(char* parms, char* buffer) {
    (void)buffer;
    int m = 0, a = 0, restart = 0;
    if (parms) KVE_Scan(parms, KVE_Read::kThreeInts, &m, &a, &restart);
    // Texture animation a (1..16) on material m (from 1) of the selected
    // object's model, which changes for this object alone.
    if (a < 1 || a > kNumTextureAnimations) return;
    const animatedTexture& ta = gTextureAnimations[a - 1];
    if (!ta.isAnim || ta.numFrames <= 0) return;
    kvnmtrl* selected = KVE_SelectedMaterial(m);
    if (!selected) return;
    kvnmtrl& mat = *selected;
    if (mat.animationStart == 0 || restart != 0) mat.animationStart = static_cast<long>(gCurrentTime);
    long frame = 0;
    if (ta.sampleRate > 0) {
        const long elapsed = static_cast<long>(gCurrentTime) - mat.animationStart;
        frame = (elapsed / ta.sampleRate) % ta.numFrames;
        if (frame < 0) frame += ta.numFrames;
    }
    if (frame >= kMaxAnimationFrames) frame = 0;
    mat.materialTexture = ta.textures[frame];
    mat.mapType = 4;
}
