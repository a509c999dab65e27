// The two report channels: a dialog for what stops the user, the console for
// script-level trouble. Start-up points them at the shell's implementations.
#include "script/KVE_Scripts.h"

KVE_OutputFunc toDialog = nullptr;
KVE_OutputFunc toConsole = nullptr;

void OutputToDialog(const char* str) {
    if (toDialog && str) toDialog(str);
}

void OutputToConsole(const char* str) {
    if (toConsole && str) toConsole(str);
}

static void ResetOutputChannels() {
    toDialog = nullptr;
    toConsole = nullptr;
}
static KVE_ResetRegistration gResetOutputChannels(ResetOutputChannels);
