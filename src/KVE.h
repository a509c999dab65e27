// Shared declarations of the Korvane player: the records every subsystem passes
// around, the globals of the selection and the clock, and the small helpers
// (string equality, line reading, vector math) that all readers and movers use.
// Subsystem interfaces live in one header per directory:
//   script/KVE_Scripts.h, world/KVE_World.h, models/KVE_Models.h,
//   render/KVE_Render.h, sound/KVE_Sound.h, shell/KVE_win_types.h
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "world/pooled_record.h"
#include "world/side_record.h"

// ---------------------------------------------------------------------------
// Basic geometry records
// ---------------------------------------------------------------------------

struct vector_type {
    float x, y, z;
};

struct plane_type {
    float a, b, c, d;
    int collision;
    vector_type P;
    vector_type path;
    float PToPlane;
    float pathLength;
    plane_type* next;
};

// Records owned by other subsystems; only pointers to them appear here.
struct kvnmdl;
struct kvnbone;
struct pose;
struct pose_animation;
struct roverude_model;
struct KVE_scripter;
struct vaPtr;

// ---------------------------------------------------------------------------
// One placed object (actor, prop, pick-up, HUD figure). The player is not an
// object: it is the camera (playerPos, viewangle, updownangle, zangle), and a
// null object pointer stands for it wherever an operation takes one.
// ---------------------------------------------------------------------------

constexpr int kHumanNameSize = 33;  // 32 characters and the terminator

// The parts of an object that no frame reads (its rest pose names, scratch
// values, pose-system pointers and own ground plane), kept in a record of
// their own (h->extra, made when first written) so that the object record,
// which every walk of every frame reads, takes half the room: a walk over
// thousands of objects then touches half as many memory pages.
struct human_being_extra {
    vector_type oldPos, oldAng;
    vector_type destination;
    pose* curPose1;
    pose* curPose2;
    pose* tPose1;
    pose* tPose2;
    pose_animation* curAnim;
    plane_type myPlane;
    char standardPose[64];
    long tTimes[2];
    char killed1Name[10];
    char killed2Name[10];
    // tempf[0] is the object's scale value as the level files save it.
    float tempf[10];
    int tempi[10];
    KVE_POOLED_RECORD;
};

struct human_being {
    // What the walks of every frame read and write (the update, the
    // scripts, the far-to-near order, posing and drawing) first, in the
    // record's first two cache lines.
    human_being* next;
    kvnmdl* mdl;
    KVE_scripter* scripts;
    float xpos, ypos, zpos;
    float xang, yang, zang;
    float fall;
    int HUD;
    int marked;
    float weight;
    // The first cache line ends here. 1 while the model's box mark
    // (mdl->drawBoxes) is known to be 0: set and cleared by every write of
    // the mark (SetObjectBoxMark), so that a selection that moves on from
    // this object need not read its model.
    int boxMarkClear;
    // The far-to-near order reads the centre of the model's world box and
    // writes the number, the distance and the predecessor every frame just
    // before drawing, which reads the light switch. The centre is the
    // object's copy of (mdl->newBoxMin + mdl->newBoxMax) * 0.5, kept by every
    // write of the box (world/object_model_box.h), so that the order need
    // not read the models.
    int number;
    float tempFloat;
    int lux;
    vector_type boxCentre;
    // The record before this one in the list (the list head for the first),
    // as the list operations last linked it; a hint that removal checks
    // before it trusts it, so that removing needs no walk of the list.
    human_being* listPrev;
    KVE_SideRecord<human_being_extra> extra;
    int objectType;
    int team;
    long ID;
    // The second cache line ends here.
    char name[kHumanNameSize];
    float oldWeight;
    long frameTime;
    int reverseAnim;
    int stuck;
    float s, oldS;
    long fallStartTime;
    long lastSoundTime, lastSoundTime2;
    int fallToDeath, oldFallToDeath;
    int morphing, oldMorphing;
    int animating;
    int hit;
    int corpse;
    int onlyLastPose, onlyFirstPose;
    int enabled;
    int hasDestination;
    int hasCustomAction;
    int wireFrame;
    float speed;
    int active;
    vaPtr* myVars;
    plane_type* plane;  // extra->myPlane at creation
    int loopAnim;
    int targeting;
    int saveAsLevelModel;
    int isScenery;
    KVE_POOLED_RECORD;
};

// ---------------------------------------------------------------------------
// Globals shared by every subsystem
// ---------------------------------------------------------------------------

// The player camera.
extern vector_type playerPos;
extern float viewangle, updownangle, zangle;
extern int gTeam;  // the player's team

// Object list: a sentinel record whose next is the first object, and the
// shared cursor that every walk of the list uses.
extern human_being* baseHuman;
extern human_being* humanPtr;

// Selection state of the script instructions.
extern human_being* selHuman;            // current object, null = the player
extern human_being* gHumanScriptTarget;  // object whose script runs ("me")
extern human_being* gHitPerson;          // object of the last collision ("coll")
extern kvnbone* selBone;
extern kvnbone* gSelBone;
extern unsigned char selectionType;  // 0 object or player, 1 light
extern int selectedLight;            // 0..7
extern int gInterfaceUpdate;

// Game clock (milliseconds) and run state.
extern unsigned long gCurrentTime;
extern unsigned long gOldTime;
extern int doIdle;
extern int editMode;
extern int oldEditMode;
extern int levelChanged;
extern int stopClock;

// Game-folder paths.
constexpr int kPathSize = 1024;
extern char routePath[kPathSize];
extern char currentLevelFolder[kPathSize];
extern const char kDirectoryDevider;

// Model and Roverude coordinates are stored in 1/660 of a world unit.
constexpr float roverude_modelScaleFactor = 660.0f;

// ---------------------------------------------------------------------------
// Shared helpers
// ---------------------------------------------------------------------------

// Exact, case-sensitive equality of two texts (1 or 0).
int KVE_EqualString(const char* a, const char* b);
// The same after mapping a..z to A..Z on both sides.
int KVE_EqualStringIgnoreCase(const char* a, const char* b);
char lowerCase(char c);

// Bounded copy: copies at most size-1 bytes and always terminates (size > 0).
void KVE_CopyString(char* dst, const char* src, size_t size);
template <size_t N>
inline void KVE_CopyString(char (&dst)[N], const char* src) {
    KVE_CopyString(dst, src, N);
}

// The line reader of every text format: reads up to a CR, a LF or the end of
// the file (the terminator is not stored), keeps at most 513 characters (the
// buffer must hold kRead1LineSize bytes), returns -1 at end of file, else 0.
constexpr int kRead1LineMax = 513;
constexpr int kRead1LineSize = kRead1LineMax + 1;
int Read1Line(FILE* file, char* buffer);

// Vector and angle helpers.
void vector_Set(vector_type* v, float x, float y, float z);
vector_type fastVector_Set(float x, float y, float z);
vector_type CrossProduct(vector_type a, vector_type b);
float DotProduct(vector_type a, vector_type b);
void Normalize(vector_type* v);
float vectorDistance(vector_type a, vector_type b);
float squareOf(float f);
vector_type GetNormalOfTrig(vector_type a, vector_type b, vector_type c);
float GetCorrectDegree(float angle);
vector_type RotateVector(vector_type pt, vector_type center, float xang, float yang, float zang);
// Rotates pt about the axis through center with direction axis by angle degrees.
vector_type RotateVectorArbitrary(vector_type pt, vector_type center, vector_type axis, float angle);

// ---------------------------------------------------------------------------
// Returning the engine to its start-up state (tests start every case clean).
// Each subsystem registers a function that puts its globals back to their
// values at process start; KVE_ResetAllState runs them in registration order.
// ---------------------------------------------------------------------------

using KVE_ResetFunc = void (*)();
struct KVE_ResetRegistration {
    explicit KVE_ResetRegistration(KVE_ResetFunc fn);
};
void KVE_ResetAllState();
