// The index of the object list: objects by name and by identity number, the
// list's last record and, per name base, the lowest number that may still be
// free. It lets naming,
// look-up by name and appending run in constant expected time while giving
// exactly the answers of a walk of the list.
//
// The list operations of this directory keep it in step. Code that links
// records or writes names by hand is caught when it shows: a changed first
// record, a last record that gained a successor, or a name that no longer
// matches its entry make the index rebuild itself from the list.
#pragma once

#include "KVE.h"

// Forgets everything (the list was emptied or replaced).
void ObjectIndexReset();
// h was appended as the list's last record; it is indexed under its name.
void ObjectIndexAppended(human_being* h);
// h is about to be unlinked; before is its predecessor (the sentinel for the
// first record) and after its successor.
void ObjectIndexRemoving(human_being* h, human_being* before, human_being* after);
// h's name has changed; it moves to its new entry.
void ObjectIndexRenamed(human_being* h);
// The list was relinked in a new order from first to last.
void ObjectIndexRelinked(human_being* first, human_being* last);

// The first object in list order named name, or null; other, when given, is
// passed over. The shared cursor ends where a walk would leave it: on the
// object found, else on the last record.
human_being* ObjectIndexFind(const char* name, const human_being* other = nullptr);
// The list's last record, the sentinel when the list is empty.
human_being* ObjectIndexLast();
// h's identity number has changed.
void ObjectIndexNumbered(human_being* h);
// The largest identity number of a listed object; false when the list is
// empty.
bool ObjectIndexLargestID(long* id);
// Whether h is a listed object.
bool ObjectIndexHolds(const human_being* h);

// The smallest number n from which "base n" names may be free: every lower
// number's name was taken when last seen. At least 1.
unsigned long ObjectIndexFirstFreeNumber(const char* base);
// Records that "base n" names up to number n are taken.
void ObjectIndexNumberTaken(const char* base, unsigned long n);
