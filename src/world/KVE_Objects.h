// World objects: the object list (creation, naming, identity, removal), the
// per-frame object update and the movement operations of objects and player.
#pragma once

#include "KVE.h"

// Next identity number to give.
extern long gBiggestID;
// Spare record never linked into the list (start-up makes it a ghost).
extern human_being wasteHuman;
// When set, segment queries test only this object.
extern human_being* gPokeObject;
// The player's box: six planes of three points each, rebuilt after a move.
extern vector_type playerBox[6][3];

// Allocates the list sentinel when there is none yet (engine start).
void InitObjectList();

// Creates an object from a model file found under Models of the level
// folder, else of the game folder; null when neither loads.
human_being* AddHuman2(const char* modelName);
void ZeroHuman(human_being* h);
void SetHumanStandardPose(human_being* h, const char* poseName);
void RemoveHuman(human_being* h);
void DisposeHuman(human_being* h);
human_being* GetHumanByName(const char* name);
int HumanNameAlreadyUsed(human_being* h);
// An object's name was written in place (setName): its look-up follows.
void HumanRenamed(human_being* h);
void BuildFreeHumanNameByModelSignature(human_being* h);
// Frees every object (a level is left); gBiggestID returns to 0.
void DisposeAllHumans();

// The box mark of an object's model (drawn around the chosen object in the
// editor): every write goes through SetObjectBoxMark, which leaves a mark
// that is already as wanted unwritten and notes on the object whether it is
// clear. ClearObjectBoxMark clears it, reading the model only when the
// object does not know its mark to be clear: every script's "get me" clears
// the mark of the object chosen before, and in a large world reading each
// model every frame costs a far page per object.
void SetObjectBoxMark(human_being* h, int on);
inline void ClearObjectBoxMark(human_being* h) {
    if (h && !h->boxMarkClear) SetObjectBoxMark(h, 0);
}

// Per-frame updates.
void objects_idle();
void player_idle();

// Movement.
int GoForward(human_being* thePerson, float howFar);
int HumanGoForward(human_being* thePerson, float howFar);
int GoDirection(human_being* thePerson, vector_type direction, float angle);
int SpaceGo(human_being* thePerson, vector_type move, int collisionDetection);
void SortHumansForBlending();
void ScaleModelTo(human_being* hum, float width, float height, float depth, int ValuesOrFactor);
void GeneratePlayerBox();
// The collision branch of SpaceGo: moves through collide-and-slide (no gravity).
void SpaceGoThroughCollision(human_being* thePerson, vector_type move);
