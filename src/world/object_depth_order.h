// Far-to-near ordering of a list of objects by their tempFloat distance.
#pragma once

#include "KVE.h"

// Relinks the records behind base, farthest first; equal distances keep
// their list order.
void OrderFarToNear(human_being* base);
// The same order by inserting each record in turn before the first placed
// one that is strictly nearer (quadratic; the fallback for distances that
// are not numbers).
void OrderFarToNearInsertion(human_being* base);
