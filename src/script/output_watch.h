// Watching the report channels while an operation runs: whether it said
// anything on the console, in a dialog or on the diagnostics channel. Used by
// the caches of parsed files, which keep only what was made without a word,
// so that using it again says exactly as little.
#pragma once

#include "script/KVE_Scripts.h"

class KVE_OutputWatch {
public:
    enum Mode {
        kPassOn,  // everything still reaches its channel
        kHold,    // nothing reaches the console or the dialog; diagnostics are off
    };
    explicit KVE_OutputWatch(Mode mode);
    ~KVE_OutputWatch();
    KVE_OutputWatch(const KVE_OutputWatch&) = delete;
    KVE_OutputWatch& operator=(const KVE_OutputWatch&) = delete;

    // Whether anything was said since the watch began.
    bool Quiet() const;

private:
    KVE_OutputFunc console_, dialog_, diagnostics_;
    KVE_OutputWatch* outer_;
    bool said_ = false;
    Mode mode_;

    static void Console(const char* text);
    static void Dialog(const char* text);
    static void Diagnostics(const char* text);
    static void Pass(KVE_OutputFunc KVE_OutputWatch::*channel, KVE_OutputFunc self, const char* text);
    static KVE_OutputWatch* current_;
};
