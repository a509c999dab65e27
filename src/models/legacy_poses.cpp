// Pose files of cached models: the plain form (a pose-name line, then one
// tab-led line per bone with an axis and an angle) and the "KVE_Poses" form
// (name, brace, one line per bone with positions, angles and a use flag).
#include <cstdio>
#include <cstring>
#include <new>

#include "models/KVE_Legacy.h"

namespace {
// Poses read from a file, in order, before they replace the model's.
struct PoseList {
    pose head{};
    pose* tail = &head;
    bone_turner* turnerTail = &head.base;  // last bone setting of the last pose
};

pose* AppendPose(PoseList* list, const char* name) {
    auto* p = new (std::nothrow) pose{};
    if (!p) return nullptr;
    KVE_CopyString(p->signature, name);
    list->tail->next = p;
    list->tail = p;
    list->turnerTail = &p->base;
    return p;
}

// Appends a bone setting to the last pose of the list.
void AppendTurner(PoseList* list, bone_turner* t) {
    list->turnerTail->next = t;
    list->turnerTail = t;
}

// The new poses replace the old; animation frames follow them by name.
void InstallPoses(roverude_model* model, PoseList* list) {
    const auto poses = PosesByName(list->head.next);
    for (pose_animation* a = model->baseAnim.next; a; a = a->next) {
        for (poseanim_frame* f = a->baseFrame.next; f; f = f->next) {
            if (!f->thePose) continue;
            const auto found = poses.find(f->thePose->signature);
            f->thePose = found == poses.end() ? nullptr : found->second;
        }
    }
    DisposePoses(model->basePose.next);
    model->basePose.next = list->head.next;
    model->posePtr = &model->basePose;
    list->head.next = nullptr;
    CalculatePoses(model);
}

void ReadPlainBoneLine(roverude_model* model, PoseList* list, pose* current, const char* line) {
    char tab = 0;
    char name[kLegacyBoneNameSize] = "";
    long a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(line, "%c%255s (%ld,%ld,%ld) %ld", &tab, name, &a, &b, &c, &d) != 6) return;
    if (!current) return;
    bonus* bone = GetBonePtrBySignature(model->baseBone.next, name);
    if (!bone) return;  // a bone the model does not have
    auto* t = new (std::nothrow) bone_turner{};
    if (!t) return;
    const vector_type ang = GetEularAngles(static_cast<float>(d), a / 100000.0f, b / 100000.0f, c / 100000.0f);
    t->theBone = bone;
    t->xang = ang.x;
    t->yang = ang.y;
    t->zang = ang.z;
    t->used = 1;
    AppendTurner(list, t);
}
}  // namespace

void ImportModelPoses(roverude_model* model, const char* path) {
    FILE* f = OpenLegacyFile(path);
    if (!f) return;
    char line[kRead1LineSize];
    if (Read1Line(f, line) >= 0 && KVE_EqualString(line, "KVE_Poses")) {
        std::fclose(f);
        LoadModelPosesKVE(model, path);
        return;
    }
    std::rewind(f);
    PoseList list;
    pose* current = nullptr;
    while (Read1Line(f, line) >= 0) {
        if (line[0] == '\t') {
            ReadPlainBoneLine(model, &list, current, line);
        } else if (std::strncmp(line, "*END*", 5) == 0) {
            continue;
        } else if (line[0] != '\0') {
            current = AppendPose(&list, line);
        }
    }
    std::fclose(f);
    InstallPoses(model, &list);
}

void LoadModelPosesKVE(roverude_model* model, const char* path) {
    FILE* f = OpenLegacyFile(path);
    if (!f) return;
    char line[kRead1LineSize];
    PoseList list;
    if (Read1Line(f, line) >= 0) {  // the "KVE_Poses" line
        while (Read1Line(f, line) >= 0) {
            if (line[0] == '\0') continue;
            pose* current = AppendPose(&list, line);
            if (Read1Line(f, line) < 0) break;  // the opening brace
            while (Read1Line(f, line) >= 0 && !KVE_EqualString(line, "}")) {
                char name[kLegacyBoneNameSize] = "";
                float v[6] = {0, 0, 0, 0, 0, 0};
                int used = 0;
                if (std::sscanf(line, "%255s %f,%f,%f,%f,%f,%f,%d", name, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                                &used) < 1)
                    continue;
                bonus* bone = GetBonePtrBySignature(model->baseBone.next, name);
                if (!bone || !current) continue;
                auto* t = new (std::nothrow) bone_turner{};
                if (!t) continue;
                t->theBone = bone;
                t->xpos = v[0];
                t->ypos = v[1];
                t->zpos = v[2];
                t->xang = v[3];
                t->yang = v[4];
                t->zang = v[5];
                t->used = used;
                AppendTurner(&list, t);
            }
        }
    }
    std::fclose(f);
    InstallPoses(model, &list);
}

void DisposePoses(pose* first) {
    while (first) {
        pose* next = first->next;
        FreeLegacyChain(first->base.next);
        delete[] first->data;
        delete first;
        first = next;
    }
}

void CalculatePoses(roverude_model* model) {
    for (pose* p = model->basePose.next; p; p = p->next) CalculatePose(model, p);
}

// Nothing is precomputed for a pose: nothing in the player draws cached models.
void CalculatePose(roverude_model* model, pose* thePose) {
    (void)model;
    (void)thePose;
}
