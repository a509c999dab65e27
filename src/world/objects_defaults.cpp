// Creation defaults of an object record.
#include "KVE.h"
#include "world/KVE_Objects.h"

void SetHumanStandardPose(human_being* h, const char* poseName) {
    if (!h) return;
    KVE_CopyString(h->standardPose, poseName ? poseName : "");
}

void ZeroHuman(human_being* h) {
    if (!h) return;
    h->xpos = h->ypos = h->zpos = 0;
    h->xang = h->yang = h->zang = 0;
    h->fall = 0;
    h->fallStartTime = 0;
    h->fallToDeath = h->oldFallToDeath = 0;
    h->frameTime = 30;
    h->weight = 100.0f;
    h->reverseAnim = h->morphing = h->oldMorphing = h->animating = h->hit = h->corpse = 0;
    h->onlyLastPose = h->onlyFirstPose = h->enabled = h->hasDestination = h->hasCustomAction = 0;
    h->HUD = h->lux = h->wireFrame = h->marked = h->loopAnim = h->isScenery = 0;
    h->saveAsLevelModel = h->targeting = h->stuck = 0;
    h->s = h->oldS = 0;
    h->lastSoundTime = h->lastSoundTime2 = 0;
    h->ID = 0;
    h->team = 0;
    h->destination = vector_type{0, 0, 0};
    h->number = 65535;
    h->objectType = 1;
    h->speed = 0.02f;
    h->scripts = nullptr;
    h->myVars = nullptr;
    h->curPose1 = h->curPose2 = nullptr;
    h->curAnim = nullptr;
    h->myPlane = plane_type{};
    h->myPlane.a = 0;
    h->myPlane.b = 1;
    h->myPlane.c = 0;
    h->myPlane.d = 0;
    h->plane = &h->myPlane;
    h->tempf[1] = h->tempf[2] = h->tempf[3] = 100.0f;
    KVE_CopyString(h->killed1Name, "Killed1");
    KVE_CopyString(h->killed2Name, "Killed2");
    SetHumanStandardPose(h, "Stand");
}
