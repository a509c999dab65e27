// Instructions that choose the current object, bone or light target, read
// and write its position, and name and identify objects.
#include <cstdio>
#include <cstring>

#include "models/KVE_Models.h"
#include "script/KVE_Scripts.h"
#include "script/operand_fields.h"
#include "script/instr_words.h"
#include "shell/KVE_Frame.h"
#include "world/KVE_Collision.h"
#include "world/KVE_Objects.h"
#include "world/object_model_box.h"

namespace {

// Register number of "%d\n" operands that default to 1 and lift numbers below
// 1 to 1: the element index, or -1 for a number beyond the bank.
int RegisterOperand(const char* parms) {
    // An empty or unreadable operand keeps n at 1, and "0" or "-2" are lifted to 1, so all three
    // resolve as KVE_RegIndex(1); "3" resolves as KVE_RegIndex(3).
    int n = 1;
    KVE_ScanInt(parms, &n);
    if (n < 1) n = 1;
    return KVE_RegIndex(n);
}

// The last line of a script text keeps its line end: it is no part of a name.
void DropLineEnd(char* text) {
    // Strips every trailing CR and LF, so "Bob\r\n" becomes "Bob"; the n > 0 test leaves an empty
    // text as it is.
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n')) text[--n] = '\0';
}

void StoreString(int index, const char* text) {
    // Copies at most kRegisterStringSize bytes into the string register; each caller returns early
    // on a negative index before calling this.
    KVE_CopyString(gScriptVars.strings[index], text, kRegisterStringSize);
}

}  // namespace

void kveinstr_player(char* parms, char* buffer) {
    // The old object loses its mark only in edit mode 1. Clearing selHuman and selBone makes mark
    // and put act on the player, and selectionType 0 ends any light choice.
    if (selHuman && editMode == 1) SetObjectBoxMark(selHuman, 0);
    selHuman = nullptr;
    selBone = nullptr;
    selectionType = 0;
    gInterfaceUpdate = 1;
}

namespace {
// get: target becomes the current object; none leaves the player chosen.
// The mark of the object chosen before is cleared, its model read only when
// the object's note does not say the mark is clear (an object's mark is
// only ever written through SetObjectBoxMark, which keeps the note).
void SelectObject(human_being* target, char* parms, char* buffer) {
    // Refresh is flagged only when the choice changes; the null branch flags it anyway through
    // kveinstr_player.
    if (target != selHuman) gInterfaceUpdate = 1;
    if (!target) {
        kveinstr_player(parms, buffer);
    } else {
        // The previous object is unmarked before selHuman moves on.
        ClearObjectBoxMark(selHuman);
        selHuman = target;
        // selBone points into the previous object's model bones, so a new object drops the bone
        // choice.
        selBone = nullptr;
        // In edit mode 4 the new object stays unmarked.
        if (editMode != 4) SetObjectBoxMark(selHuman, 1);
    }
    selectionType = 0;
}
}  // namespace

void kveinstr_get(char* parms, char* buffer) {
    char name[kRegisterStringSize];
    human_being* target = nullptr;
    // With no operand, the name comes from string register index 0.
    if (!parms || !parms[0]) {
        // The register's text is always a name, even "me" or "coll".
        target = GetHumanByName(gScriptVars.strings[0]);
    } else {
        KVE_ScanNameOrText(parms, name, sizeof name);
        DropLineEnd(name);
        // "me" means the object whose script runs, and "coll" means gHitPerson. If either is null,
        // SelectObject falls back to the player.
        if (KVE_EqualString(name, "me"))
            target = gHumanScriptTarget;
        else if (KVE_EqualString(name, "coll"))
            target = gHitPerson;
        else
            target = GetHumanByName(name);
    }
    SelectObject(target, parms, buffer);
}

// True only when the operand names "me". An empty operand makes get read a register name instead,
// so it gives false.
bool KVE_GetNamesRunningObject(const char* parms) {
    if (!parms || !parms[0]) return false;
    char name[kRegisterStringSize];
    KVE_ScanNameOrTextInText(parms, name, sizeof name);
    DropLineEnd(name);
    return KVE_EqualString(name, "me");
}

void KVE_GetRunningObject() {
    // SelectObject hands parms to kveinstr_player, which takes a writable char*, so a writable
    // empty text stands in here.
    char none[1] = "";
    SelectObject(gHumanScriptTarget, none, nullptr);
}

void kveinstr_getByID(char* parms, char* buffer) {
    const int r = RegisterOperand(parms);
    // A register beyond the bank or a missing list head leaves the selection as it is.
    // selectionType and the refresh flag are reset either way.
    if (r >= 0 && baseHuman) {
        const long id = gScriptVars.ints[r];
        // The walk starts at baseHuman->next, so the head itself never matches. Every object with
        // the ID takes the selection in turn, so with duplicates the last one wins.
        for (humanPtr = baseHuman->next; humanPtr; humanPtr = humanPtr->next) {
            if (humanPtr->ID != id) continue;
            // The previous object is always unmarked; the new one is marked only in edit mode 1.
            SetObjectBoxMark(selHuman, 0);
            selHuman = humanPtr;
            if (editMode == 1) SetObjectBoxMark(selHuman, 1);
        }
        // humanPtr is a shared cursor and is left back on the list head.
        humanPtr = baseHuman;
    }
    selectionType = 0;
    gInterfaceUpdate = 1;
}

void kveinstr_getID(char* parms, char* buffer) {
    const int r = RegisterOperand(parms);
    if (r < 0) return;
    // With the player chosen, gBiggestID is reported, the same value numobjects gives. It is
    // narrowed to int for the register but echoed as a long.
    const long id = selHuman ? selHuman->ID : gBiggestID;
    gScriptVars.ints[r] = (int)id;
    KVE_AppendResult(buffer, " // %ld", id);
}

void kveinstr_numobjects(char* parms, char* buffer) {
    const int r = RegisterOperand(parms);
    if (r < 0) return;
    gScriptVars.ints[r] = (int)gBiggestID;
    KVE_AppendResult(buffer, " // %d", gScriptVars.ints[r]);
}

void kveinstr_bone(char* parms, char* buffer) {
    // Both "none" and any name clear the bone first, so a name that is not found leaves no bone
    // chosen. gSelBone always mirrors selBone.
    if (parms && KVE_IsWord(parms, "none")) {
        selBone = nullptr;
        gSelBone = nullptr;
        return;
    }
    selBone = nullptr;
    gSelBone = nullptr;
    char name[kModelNameSize] = "";
    if (!parms || KVE_ScanQuotedName(parms, name, sizeof name, nullptr) < 1) return;
    // A bone can only be chosen on a selected object whose model has bones; the first signature
    // that matches wins.
    if (!selHuman || !selHuman->mdl || !selHuman->mdl->bones) return;
    kvnmdl* mdl = selHuman->mdl;
    for (unsigned int b = 0; b <= mdl->numBones; ++b) {
        if (KVE_EqualString(mdl->bones[b].signature, name)) {
            selBone = &mdl->bones[b];
            gSelBone = selBone;
            return;
        }
    }
}

void kveinstr_coll(char* parms, char* buffer) {
    // Only "none" acts: forgetting the collision partner makes a later "get coll" select the
    // player.
    if (parms && KVE_IsWord(parms, "none")) gHitPerson = nullptr;
}

void kveinstr_mark(char* parms, char* buffer) {
    int n = 1;
    KVE_ScanInt(parms, &n);
    // Numbers outside 1..14 become 1. Three values land from index n-1, so "mark 3" fills indices
    // 2, 3 and 4.
    if (n < 1 || n > 14) n = 1;
    double* f = gScriptVars.floats;
    const int i = n - 1;
    // A light index out of range reads light 0.
    if (selectionType == 1) {
        // A light has four values; those that would lie beyond f16 are not
        // written.
        const int light = (selectedLight >= 0 && selectedLight < kNumLights) ? selectedLight : 0;
        for (int k = 0; k < 4 && i + k < kRegisterCount; ++k) f[i + k] = LightPositions[light][k];
        KVE_AppendResult(buffer, " // %f, %f, %f", f[i], f[i + 1], f[i + 2]);
        return;
    }
    // mark reads the bone's tpos, while put writes the bone's xmod, ymod and zmod fields.
    if (selHuman && selBone) {
        f[i] = selBone->tpos.x;
        f[i + 1] = selBone->tpos.y;
        f[i + 2] = selBone->tpos.z;
    } else if (selHuman) {
        f[i] = selHuman->xpos;
        f[i + 1] = selHuman->ypos;
        f[i + 2] = selHuman->zpos;
    } else {
        f[i] = playerPos.x;
        f[i + 1] = playerPos.y;
        f[i + 2] = playerPos.z;
    }
    KVE_AppendResult(buffer, " // %f, %f, %f", f[i], f[i + 1], f[i + 2]);
}

void kveinstr_put(char* parms, char* buffer) {
    float v[4];
    const double* f = gScriptVars.floats;
    // With no operand, floats[0..3] give all four values; the fourth matters only for a light.
    if (!parms || !parms[0]) {
        for (int k = 0; k < 4; ++k) v[k] = (float)f[k];
    } else {
        // Fields that are not given keep the target's current values.
        if (selectionType == 1) {
            const int light = (selectedLight >= 0 && selectedLight < kNumLights) ? selectedLight : 0;
            for (int k = 0; k < 4; ++k) v[k] = LightPositions[light][k];
        } else if (selHuman && selBone) {
            // Only lights store a fourth value, so it starts at 0 here.
            v[0] = selBone->xmod, v[1] = selBone->ymod, v[2] = selBone->zmod, v[3] = 0.0f;
        } else if (selHuman) {
            v[0] = selHuman->xpos, v[1] = selHuman->ypos, v[2] = selHuman->zpos, v[3] = 0.0f;
        } else {
            v[0] = playerPos.x, v[1] = playerPos.y, v[2] = playerPos.z, v[3] = 0.0f;
        }
        KVE_Scan(parms, KVE_Read::kFourFloats, &v[0], &v[1], &v[2], &v[3]);
    }
    if (selectionType == 1) {
        // An out-of-range light writes nothing, although its defaults were read from light 0.
        if (selectedLight < 0 || selectedLight >= kNumLights) return;
        for (int k = 0; k < 4; ++k) LightPositions[selectedLight][k] = v[k];
        return;
    }
    if (selHuman && selBone) {
        selBone->xmod = v[0];
        selBone->ymod = v[1];
        selBone->zmod = v[2];
    } else if (selHuman) {
        // The model box moves by the difference before the position changes, because the old
        // position is needed for it. For example, x going from 2 to 5 shifts the box by 3.
        if (selHuman->mdl) {
            ShiftModelWorldBox(selHuman->mdl,
                               vector_type{v[0] - selHuman->xpos, v[1] - selHuman->ypos, v[2] - selHuman->zpos});
        }
        selHuman->xpos = v[0];
        selHuman->ypos = v[1];
        selHuman->zpos = v[2];
    } else {
        playerPos = {v[0], v[1], v[2]};
    }
}

void kveinstr_getName(char* parms, char* buffer) {
    const int r = RegisterOperand(parms);
    // With nothing chosen, the register is untouched and nothing is echoed.
    if (r < 0 || !selHuman) return;
    StoreString(r, selHuman->name);
    KVE_AppendResult(buffer, " // %s", selHuman->name);
}

void kveinstr_getModel(char* parms, char* buffer) {
    const int r = RegisterOperand(parms);
    if (r < 0 || !selHuman || !selHuman->mdl) return;
    StoreString(r, selHuman->mdl->signature);
    KVE_AppendResult(buffer, " // %s", selHuman->mdl->signature.data());
}

void kveinstr_setName(char* parms, char* buffer) {
    if (!selHuman) return;
    char oldName[kHumanNameSize];
    // The old name is kept so that a name already in use can be undone.
    KVE_CopyString(oldName, selHuman->name);
    // A name longer than an object's name field is cut to it.
    KVE_ScanNameOrText(parms, selHuman->name, sizeof selHuman->name);
    DropLineEnd(selHuman->name);
    // A clash restores the old name, but HumanRenamed runs in both cases.
    if (HumanNameAlreadyUsed(selHuman)) KVE_CopyString(selHuman->name, oldName);
    HumanRenamed(selHuman);
}

void kveinstr_getTeam(char* parms, char* buffer) {
    const int r = RegisterOperand(parms);
    if (r < 0) return;
    // The player's team lives in gTeam.
    gScriptVars.ints[r] = selHuman ? selHuman->team : gTeam;
    KVE_AppendResult(buffer, " // %d", gScriptVars.ints[r]);
}

void kveinstr_setTeam(char* parms, char* buffer) {
    // An empty operand takes register ints[0].
    int team = gScriptVars.ints[0];
    if (parms && parms[0]) KVE_ScanInt(parms, &team);
    if (selHuman)
        selHuman->team = team;
    else
        gTeam = team;
}

void kveinstr_type(char* parms, char* buffer) {
    int type = gScriptVars.ints[0];
    if (parms && parms[0]) KVE_ScanInt(parms, &type);
    if (selHuman)
        selHuman->objectType = type;
    else
        gPlayerCollisions = type == 2 ? 0 : 1;
}
