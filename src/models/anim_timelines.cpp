// Starting animations on a model's bone timelines and advancing the
// timelines against the clock.
#include <cmath>
#include <cstring>

#include "models/KVE_Models.h"

namespace {

bool gTimelineStarted = false;
void ForgetTimelinesStarted() { gTimelineStarted = false; }
KVE_ResetRegistration gResetTimelinesStarted(ForgetTimelinesStarted);

void ReleaseTimeline(kvnbonetimeline& tl) {
    delete[] tl.instructions;
    tl.instructions = nullptr;
    tl.numInstructions = 0;
    tl.whichAnimation = nullptr;
}

// Slot of a negative time shift: -1 s names slot 0, -2 s slot 1, -3 s slot 2.
int TimeOffsetSlot(long timeShift) {
    double s = std::round(-static_cast<double>(timeShift) / 1000.0 - 1.0);
    if (s < 0) return 0;
    if (s > 2) return 2;
    return static_cast<int>(s);
}

void WriteBone(kvnbone& b, const float v[6]) {
    b.xmod = v[0];
    b.ymod = v[1];
    b.zmod = v[2];
    b.xang = v[3];
    b.yang = v[4];
    b.zang = v[5];
}

}  // namespace

bool AnyBoneTimelineStarted() { return gTimelineStarted; }

void NoteBoneTimelineStarted() { gTimelineStarted = true; }

void ScanAnimationForBoneTimelines(kvnmdl* mdl, kvnanim* anim, long timeShift) {
    // A null model, a null animation or a model without timelines returns before the started flag
    // is set.
    if (!mdl || !anim || !mdl->timelines) return;
    NoteBoneTimelineStarted();
    // A shift reaching back before the clock started starts at time 0.
    unsigned long startTime = 0;
    // Only a zero or positive shift uses startTime, because a negative shift takes a slot instead.
    // With gCurrentTime 5000, a shift of 0 starts at 5000 and a shift of 3000 starts at 2000. A
    // positive shift at or past the clock starts at 0.
    if (timeShift <= 0)
        startTime = gCurrentTime + static_cast<unsigned long>(-timeShift);
    else if (static_cast<unsigned long>(timeShift) < gCurrentTime)
        startTime = gCurrentTime - static_cast<unsigned long>(timeShift);
    // A negative shift gives slot 0 to 2, and each timeline then starts at its own
    // timeOffset[slot] rather than at startTime.
    const int slot = timeShift < 0 ? TimeOffsetSlot(timeShift) : -1;

    // Bones are numbered 0 to numBones inclusive, so there are numBones + 1 timelines.
    const unsigned int n = mdl->numBones + 1;
    // Every timeline still holding this animation is cleared first, so restarting the animation
    // never leaves its old copies on a bone.
    for (unsigned int b = 0; b < n; ++b)
        if (mdl->timelines[b].whichAnimation == anim) ReleaseTimeline(mdl->timelines[b]);

    // Each bone the animation names takes exactly the animation's
    // instructions for it, in order; its timeline is sized once.
    int* counts = new int[n]();
    // This counting pass and the copy pass below skip the same instructions (inert ones and bone
    // numbers outside 0..numBones), so each bone's count is exactly the number of slots the copy
    // pass fills.
    for (unsigned int k = 0; k < anim->numInstructions; ++k) {
        const kvnaniminstr& in = anim->instructions[k];
        if (in.instructionType == kAnimInert || in.boneNumber < 0 || static_cast<unsigned int>(in.boneNumber) >= n)
            continue;
        ++counts[in.boneNumber];
    }
    for (unsigned int b = 0; b < n; ++b) {
        // A bone the animation does not name keeps whatever timeline it already had.
        if (!counts[b]) continue;
        kvnbonetimeline& tl = mdl->timelines[b];
        ReleaseTimeline(tl);  // the instructions of another animation
        // ReleaseTimeline set numInstructions to 0, and the copy pass below uses it as the fill
        // index up to counts[b].
        tl.instructions = new kvnaniminstr[counts[b]]();
        tl.whichAnimation = anim;
        tl.looping = anim->looping;
        tl.start = slot >= 0 ? tl.timeOffset[slot] : startTime;
    }
    delete[] counts;
    // Copies carry times relative to the animation and become absolute here. With tl.start 7000,
    // an instruction from 0 to 500 runs from 7000 to 7500. numExecutions is reset so that a morph
    // captures the bone's pose again and a set writes again.
    for (unsigned int k = 0; k < anim->numInstructions; ++k) {
        const kvnaniminstr& in = anim->instructions[k];
        if (in.instructionType == kAnimInert || in.boneNumber < 0 || static_cast<unsigned int>(in.boneNumber) >= n)
            continue;
        kvnbonetimeline& tl = mdl->timelines[in.boneNumber];
        kvnaniminstr& copy = tl.instructions[tl.numInstructions++];
        copy = in;
        copy.numExecutions = 0;
        copy.startTime += tl.start;
        copy.endTime += tl.start;
    }

    // The end and duration of every timeline are recomputed, including timelines this animation
    // did not touch. An empty timeline gets end 0 and duration 0. With start 7000 and instructions
    // ending at 7500 and 8200, end is 8200 and duration is 1200.
    for (unsigned int b = 0; b < n; ++b) {
        kvnbonetimeline& tl = mdl->timelines[b];
        unsigned long end = 0;
        for (int k = 0; k < tl.numInstructions; ++k)
            if (tl.instructions[k].endTime > end) end = tl.instructions[k].endTime;
        tl.end = end;
        tl.duration = end > tl.start ? end - tl.start : 0;
    }
}

// Each of the numBones + 1 timelines drives the bone with the same index; instructions run in
// their stored order, so a later active instruction overwrites an earlier one in the same frame.
void UpdateModelBones(kvnmdl* mdl, unsigned long tim) {
    if (!mdl || !mdl->timelines || !mdl->bones) return;
    for (unsigned int b = 0; b <= mdl->numBones; ++b) {
        kvnbonetimeline& tl = mdl->timelines[b];
        kvnbone& bone = mdl->bones[b];
        for (int k = 0; k < tl.numInstructions; ++k) {
            kvnaniminstr& in = tl.instructions[k];
            const bool isSet = in.instructionType == kAnimSet;
            // A morph is active only strictly between its start and end. A set stays active from
            // its start onward but writes only on its first active frame.
            bool active = in.startTime < tim && tim < in.endTime;
            if (isSet && in.startTime <= tim) active = true;
            if (!active) continue;
            const float target[6] = {in.xmod, in.ymod, in.zmod, in.xang, in.yang, in.zang};
            if (in.instructionType == kAnimMorph) {
                // On the first active frame, a morph records the bone's current pose in m and the
                // distance to the target in m2. Angle distances are wrapped by GetCorrectDegree.
                if (in.numExecutions == 0) {
                    const float now[6] = {bone.xmod, bone.ymod, bone.zmod, bone.xang, bone.yang, bone.zang};
                    for (int i = 0; i < 6; ++i) {
                        in.m[i] = now[i];
                        in.m2[i] = target[i] - now[i];
                        if (i >= 3) in.m2[i] = GetCorrectDegree(in.m2[i]);  // the shorter way round
                    }
                }
                // Activity means startTime < tim < endTime, so the divisor is positive. For
                // example, start 7000, end 7500 and tim 7250 give f = 0.5.
                float f = static_cast<float>(tim - in.startTime) / static_cast<float>(in.endTime - in.startTime);
                if (f > 1.0f) f = 1.0f;
                float v[6];
                for (int i = 0; i < 6; ++i) v[i] = in.m[i] + f * in.m2[i];
                // Interpolated angles are wrapped again, because m plus f times m2 can leave the
                // range that GetCorrectDegree keeps.
                for (int i = 3; i < 6; ++i) v[i] = GetCorrectDegree(v[i]);
                WriteBone(bone, v);
            } else if (isSet && in.numExecutions == 0) {
                // The six target values are written in the same order WriteBone expects: three
                // offsets, then three angles.
                WriteBone(bone, target);
            }
            // numExecutions counts the active frames; the checks against zero above depend on it.
            ++in.numExecutions;
        }
        // Looping restarts by whole periods; a timeline without a period
        // (duration 0) cannot be divided into periods and stays where it is.
        if (tl.looping && tl.end < tim && tl.duration > 0 && tim > tl.start) {
            // For example, start 7000, duration 1200 and tim 9700 give 2700 / 1200 = 2 whole
            // periods. newStart is 9400 and shift is 2400, so end 8200 becomes 10600. Executions
            // reset so morphs recapture the pose.
            unsigned long newStart = tl.start + ((tim - tl.start) / tl.duration) * tl.duration;
            unsigned long shift = newStart - tl.start;
            for (int k = 0; k < tl.numInstructions; ++k) {
                tl.instructions[k].startTime += shift;
                tl.instructions[k].endTime += shift;
                tl.instructions[k].numExecutions = 0;
            }
            tl.end += shift;
            tl.start = newStart;
        }
    }
}
