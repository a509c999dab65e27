// Animation instruction lines: "morph=bone,xmod,ymod,zmod,xang,yang,zang"
// and "set=..." with the same values.
#include <cstring>

#include "models/KVE_Models.h"

// Splits at the first '=' and maps the key to a type; no '=', an empty or unknown key, or one of
// 32 characters or more leaves instr unchanged.
void InterpretAnimationInstruction(const char* line, kvnaniminstr* instr) {
    if (!line || !instr) return;
    const char* eq = std::strchr(line, '=');
    if (!eq || eq == line) return;
    char key[32];
    size_t keyLength = static_cast<size_t>(eq - line);
    if (keyLength >= sizeof key) return;  // no key is that long
    std::memcpy(key, line, keyLength);
    key[keyLength] = '\0';
    int type;
    if (KVE_EqualString(key, "morph"))
        type = kAnimMorph;
    else if (KVE_EqualString(key, "set"))
        type = kAnimSet;
    else
        return;
    instr->instructionType = type;
    // Values after a missing one keep their old contents; "set=3,0,1,0,90,0,0" gives bone 3, ymod
    // 1, xang 90.
    std::sscanf(eq + 1, "%d,%f,%f,%f,%f,%f,%f", &instr->boneNumber, &instr->xmod, &instr->ymod, &instr->zmod,
                &instr->xang, &instr->yang, &instr->zang);
}
