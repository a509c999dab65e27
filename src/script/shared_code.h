// Compiled lines shared by the scripts of one text. Ten thousand objects
// that run the same script file would otherwise each hold their own copy of
// the same lines, and a frame's walk over the objects would read them all
// from memory. A pass never writes into its lines (where it is and what it
// waits for live in the script record), so one copy serves every script
// whose text compiles to it.
//
// Only a text whose compiling looked at no macro is kept: one that calls or
// defines a macro compiles differently as the macro list changes.
#pragma once

#include <cstddef>

struct KVE_comscrinstr;

// The lines kept for this text, with one more holder; null when there are
// none. *blocksResolved receives the lines' block flag.
KVE_comscrinstr* KVE_TakeSharedCode(const char* text, size_t length, int* blocksResolved);

// Keeps the lines just compiled from this text, with their compiler as the
// one holder, so that later compiles of the same text take them.
void KVE_ShareCode(const char* text, size_t length, KVE_comscrinstr* first, int blocksResolved);

// One holder of the lines starting at `first` lets go of them. True when
// nobody holds them any more and the caller is to free them (also for lines
// that were never shared).
bool KVE_LetGoOfCode(const KVE_comscrinstr* first);
