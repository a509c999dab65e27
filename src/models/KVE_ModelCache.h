// The model precache of the older model path: at start-up the "cache" file
// of the game folder lists model files under Models; the cache is a list of
// the models loaded from it, headed by baseMesh.
#pragma once

#include "KVE.h"

#include "models/KVE_Legacy.h"  // roverude_model, the cached model

extern roverude_model* baseMesh;  // head record, allocated on first use
extern roverude_model* meshPtr;   // cursor

// Allocates the head record when there is none.
void InitModelCache();
// Reads the precache list and loads the models it names.
void ImportAllRoverudeModels();
// Loads one listed model file with its "_poses" and "_anims" files into a
// new record; null when it cannot be loaded. Provided by the legacy loader.
roverude_model* LoadCachedRoverudeModel(const char* path);
