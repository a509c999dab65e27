// The watch over the report channels: it puts itself in front of each
// channel and puts the channels back when it ends. Watches nest.
#include "script/output_watch.h"

#include "script/KVE_Diagnostics.h"

KVE_OutputWatch* KVE_OutputWatch::current_ = nullptr;

KVE_OutputWatch::KVE_OutputWatch(Mode mode)
    : console_(toConsole), dialog_(toDialog), diagnostics_(toDiagnostics), outer_(current_), mode_(mode) {
    current_ = this;
    toConsole = Console;
    toDialog = Dialog;
    // Diagnostics are given once each: a held one must not count as given,
    // so while holding they are off. Off diagnostics stay off.
    toDiagnostics = (mode == kPassOn && diagnostics_) ? Diagnostics : nullptr;
}

KVE_OutputWatch::~KVE_OutputWatch() {
    toConsole = console_;
    toDialog = dialog_;
    toDiagnostics = diagnostics_;
    current_ = outer_;
}

bool KVE_OutputWatch::Quiet() const { return !said_; }

// Marks the innermost watch and passes the text outwards: through the outer
// watches (which it reached as their channel) to the channel itself.
void KVE_OutputWatch::Pass(KVE_OutputFunc KVE_OutputWatch::*channel, KVE_OutputFunc self, const char* text) {
    for (KVE_OutputWatch* w = current_; w; w = w->outer_) {
        w->said_ = true;
        if (w->mode_ != kPassOn) return;
        const KVE_OutputFunc next = w->*channel;
        if (next != self) {
            if (next) next(text);
            return;
        }
    }
}

void KVE_OutputWatch::Console(const char* text) { Pass(&KVE_OutputWatch::console_, Console, text); }
void KVE_OutputWatch::Dialog(const char* text) { Pass(&KVE_OutputWatch::dialog_, Dialog, text); }
void KVE_OutputWatch::Diagnostics(const char* text) {
    Pass(&KVE_OutputWatch::diagnostics_, Diagnostics, text);
}
