// Keyword operands ("true", "none", "all") of the world instructions. The
// last line of a script text keeps its line end, so a keyword is matched
// exactly (case-sensitive) up to a trailing CR or LF.
#pragma once

#include <cstring>

inline bool KVE_IsWord(const char* parms, const char* word) {
    if (!parms || !word) return false;
    const size_t n = std::strlen(word);
    if (std::strncmp(parms, word, n) != 0) return false;
    for (const char* p = parms + n; *p; ++p)
        if (*p != '\r' && *p != '\n') return false;
    return true;
}
