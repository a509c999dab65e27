// Registry of the functions that return each subsystem's globals to their
// start-up values.
#include "KVE.h"

namespace {
constexpr int kMaxResetFuncs = 64;
KVE_ResetFunc& Slot(int i) {
    static KVE_ResetFunc funcs[kMaxResetFuncs] = {};
    return funcs[i];
}
int& Count() {
    static int count = 0;
    return count;
}
}  // namespace

KVE_ResetRegistration::KVE_ResetRegistration(KVE_ResetFunc fn) {
    if (fn && Count() < kMaxResetFuncs) Slot(Count()++) = fn;
}

void KVE_ResetAllState() {
    for (int i = 0; i < Count(); ++i) Slot(i)();
}
