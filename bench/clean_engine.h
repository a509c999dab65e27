// The engine state the geometry benchmarks start each measurement from: all
// state reset, the level's materials and bones made, console and dialog
// messages dropped.
#pragma once

#include "KVE.h"
#include "models/KVE_Models.h"
#include "script/KVE_Scripts.h"

inline void DropMessage(const char*) {}

inline void CleanEngine() {
    KVE_ResetAllState();
    InitLevelMaterialsAndBones();
    toConsole = DropMessage;
    toDialog = DropMessage;
}
