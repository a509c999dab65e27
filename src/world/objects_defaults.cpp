// Creation defaults of an object record.
#include "KVE.h"
#include "world/KVE_Objects.h"

// Writes poseName into the extra record's standard pose; a null poseName stores an empty string.
// h->extra must already exist.
void SetHumanStandardPose(human_being* h, const char* poseName) {
    if (!h) return;
    KVE_CopyString(h->extra->standardPose, poseName ? poseName : "");
}

// Sets creation defaults on fields one by one; next, name, mdl and the extra pointer itself are
// left as they were, so h->extra must already point to a record.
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
    h->number = 65535;
    h->objectType = 1;
    h->speed = 0.02f;
    h->scripts = nullptr;
    h->myVars = nullptr;
    human_being_extra& x = *h->extra;
    x.destination = vector_type{0, 0, 0};
    x.curPose1 = x.curPose2 = nullptr;
    x.curAnim = nullptr;
    x.myPlane = plane_type{};
    x.myPlane.a = 0;
    x.myPlane.b = 1;
    x.myPlane.c = 0;
    x.myPlane.d = 0;
    // h->plane points into h's own extra record, so it stays valid exactly as long as that record.
    h->plane = &x.myPlane;
    // tempf[0] is skipped here; AddHuman2 sets it to 100 right after this call.
    x.tempf[1] = x.tempf[2] = x.tempf[3] = 100.0f;
    KVE_CopyString(x.killed1Name, "Killed1");
    KVE_CopyString(x.killed2Name, "Killed2");
    SetHumanStandardPose(h, "Stand");
}
