// The table of four-character bone codes ("0000" to "9999") that names the
// bones of the level mesh.
#include <cstring>

#include "models/KVE_Models.h"

boneAssignment* boneTable = nullptr;
int gNumAssignments = 0;

namespace {

constexpr int kMaxBoneCodes = 10000;

// The number of a four-digit code, or -1 for any other text.
int CodeNumber(const char* code) {
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        if (code[i] < '0' || code[i] > '9') return -1;
        n = n * 10 + (code[i] - '0');
    }
    return code[4] == '\0' ? n : -1;
}

void ResetBoneCodes() {
    delete[] boneTable;
    boneTable = nullptr;
    gNumAssignments = 0;
}
KVE_ResetRegistration gResetBoneCodes(ResetBoneCodes);

}  // namespace

boneAssignment* FindFreeBoneCodeAndAddToList(const char* name) {
    if (!name) return nullptr;
    for (int i = 0; i < gNumAssignments; ++i)
        if (KVE_EqualString(boneTable[i].longName, name)) return &boneTable[i];
    // Candidate n from 10000 on; the code is n without its first digit. The
    // first code no entry holds is taken.
    static bool taken[kMaxBoneCodes];
    std::memset(taken, 0, sizeof taken);
    for (int i = 0; i < gNumAssignments; ++i) {
        int c = CodeNumber(boneTable[i].fourchars);
        if (c >= 0) taken[c] = true;
    }
    int free = 0;
    while (free < kMaxBoneCodes && taken[free]) ++free;
    if (free == kMaxBoneCodes) return nullptr;  // every code is taken
    char code[8];
    std::snprintf(code, sizeof code, "%d", 10000 + free);
    boneAssignment* grown = new boneAssignment[gNumAssignments + 1]();
    if (gNumAssignments) std::memcpy(grown, boneTable, sizeof(boneAssignment) * gNumAssignments);
    delete[] boneTable;
    boneTable = grown;
    boneAssignment& entry = boneTable[gNumAssignments++];
    KVE_CopyString(entry.fourchars, code + 1);
    KVE_CopyString(entry.longName, name);
    return &entry;
}

const char* GetFourCharCodeFromBoneName(const char* name) {
    for (int i = 0; i < gNumAssignments; ++i)
        if (KVE_EqualString(boneTable[i].longName, name)) return boneTable[i].fourchars;
    return "None";
}

void DeleteBone(const char* code) {
    for (int i = 0; i < gNumAssignments; ++i) {
        if (!KVE_EqualString(boneTable[i].fourchars, code)) continue;
        for (int j = i; j + 1 < gNumAssignments; ++j) boneTable[j] = boneTable[j + 1];
        --gNumAssignments;
        if (gNumAssignments == 0) {
            delete[] boneTable;
            boneTable = nullptr;
        }
        return;
    }
}
