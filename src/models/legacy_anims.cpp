// Animation files of cached models: blocks of a name line, a frame count and
// per frame a morph time, a delay (seconds) and a pose name.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "models/KVE_Legacy.h"

namespace {
// Reads one line of seconds as milliseconds, rounded: "1.5" gives 1500 and "0.0004" gives 0. Text
// that is not a number reads as 0. It returns false only when no line is left.
bool ReadSeconds(FILE* f, char* line, long* ms) {
    if (Read1Line(f, line) < 0) return false;
    const double s = std::strtod(line, nullptr);
    double v = std::isfinite(s) ? std::round(s * 1000.0) : 0.0;
    // The value is clamped to the 32-bit range, so the cast stays defined even where long has only
    // 32 bits.
    if (v > 2147483647.0) v = 2147483647.0;
    if (v < -2147483648.0) v = -2147483648.0;
    *ms = static_cast<long>(v);
    return true;
}
}  // namespace

// Frees each animation after baseAnim together with its frame chain. Afterwards baseAnim ends the
// list and animPtr points at it.
void DisposePoseAnimations(roverude_model* model) {
    pose_animation* a = model->baseAnim.next;
    while (a) {
        pose_animation* next = a->next;
        FreeLegacyChain(a->baseFrame.next);
        delete a;
        a = next;
    }
    model->baseAnim.next = nullptr;
    model->animPtr = &model->baseAnim;
}

void ImportModelAnimations(roverude_model* model, const char* path) {
    DisposePoseAnimations(model);
    // A parent stops animating and its curAnim is cleared before the file is opened, even if the
    // open fails.
    if (model->parent) {
        model->parent->extra->curAnim = nullptr;
        model->parent->animating = 0;
    }
    FILE* f = OpenLegacyFile(path);
    if (!f) return;
    char line[kRead1LineSize];
    pose_animation* tail = &model->baseAnim;
    // The table is built once, and a name maps to the first pose with that name. A frame whose
    // pose name is unknown gets a null pose.
    const auto poses = PosesByName(model->basePose.next);
    // Reading stops at the end of the file or at the first empty name line.
    while (Read1Line(f, line) >= 0 && line[0] != '\0') {
        auto* anim = new (std::nothrow) pose_animation{};
        if (!anim) break;
        KVE_CopyString(anim->signature, line);
        anim->framePtr = &anim->baseFrame;
        // The animation is linked before its frames are read, so a file that ends early still
        // leaves the part that was read.
        tail->next = anim;
        tail = anim;
        int count = 0;
        // An unreadable count ends the whole import.
        if (Read1Line(f, line) < 0 || std::sscanf(line, "%d", &count) != 1) break;
        poseanim_frame* last = &anim->baseFrame;
        bool complete = true;
        for (int k = 0; k < count; ++k) {
            long morph = 0, delay = 0;
            if (!ReadSeconds(f, line, &morph) || !ReadSeconds(f, line, &delay) || Read1Line(f, line) < 0) {
                complete = false;
                break;
            }
            auto* frame = new (std::nothrow) poseanim_frame{};
            if (!frame) {
                complete = false;
                break;
            }
            const auto found = poses.find(line);
            frame->thePose = found == poses.end() ? nullptr : found->second;
            frame->morphTime = morph;
            frame->delay = delay;
            // timeStamp is the frame's start time. Frames of 100+200 ms and 50+0 ms get stamps 0
            // and 300, and the duration is 350.
            frame->timeStamp = anim->animDuration;
            anim->animDuration += morph + delay;
            last->next = frame;
            last = frame;
            anim->numPoses++;
        }
        anim->lastIndex = 0;
        anim->curFrame = anim->baseFrame.next;
        // lastFrame stays null when no frame was read.
        anim->lastFrame = last == &anim->baseFrame ? nullptr : last;
        if (!complete) break;  // the file ends inside this animation
    }
    std::fclose(f);
}
