// Operands shared by the world instructions: keywords ("true", "none",
// "all") and material numbers of the current object's model.
#pragma once

#include <cstring>

#include "models/KVE_Models.h"
#include "models/model_shared_arrays.h"
#include "script/operand_fields.h"

// The last line of a script text keeps its line end, so a keyword is matched
// exactly (case-sensitive) up to a trailing CR or LF.
inline bool KVE_IsWord(const char* parms, const char* word) {
    if (!parms || !word) return false;
    // A compiled line's keyword was read, without its line end, when the
    // line was compiled.
    if (const KVE_FieldRead* r = KVE_FindRead(parms, KVE_Read::kWord)) return r->fields[0].s == word;
    const size_t n = std::strlen(word);
    if (std::strncmp(parms, word, n) != 0) return false;
    for (const char* p = parms + n; *p; ++p)
        if (*p != '\r' && *p != '\n') return false;
    return true;
}

// Material m (numbered from 1) of the current object's model, to be changed,
// or null when no object is selected or the model has no such material. The
// model's materials are made its own first: other objects of its file keep
// theirs.
inline kvnmtrl* KVE_SelectedMaterial(int m) {
    if (!selHuman || !selHuman->mdl || !selHuman->mdl->materials) return nullptr;
    if (m < 1 || static_cast<unsigned int>(m) > selHuman->mdl->numMaterials) return nullptr;
    UnshareModelArrays(selHuman->mdl);
    return &selHuman->mdl->materials[m - 1];
}
