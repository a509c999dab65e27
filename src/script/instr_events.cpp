// The event instruction: raises event bits on the selected object, running
// its scripts whose mask matches.
#include <cstdio>

#include "script/KVE_Scripts.h"
#include "script/operand_fields.h"

void kveinstr_event(char* parms, char* buffer) {
    long mask = gScriptVars.ints[0];
    if (parms && parms[0] != '\0' && parms[0] != '\r') KVE_Scan(parms, KVE_Read::kLong, &mask);
    if (!selHuman) return;
    // The calling script keeps its "me" across the object's passes.
    human_being* savedTarget = gHumanScriptTarget;
    ExecuteHumanScriptsForMask(selHuman, mask);
    gHumanScriptTarget = savedTarget;
}
