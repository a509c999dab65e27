// A clean engine for every test case, with the two report channels
// (toConsole, toDialog) captured into strings that the test can check.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "KVE.h"
#include "script/KVE_Scripts.h"

namespace kvetest {

// Text sent through the console channel since the last Capture().
inline std::string& Console() {
    static std::string text;
    return text;
}
// Text sent through the dialog channel since the last Capture().
inline std::string& Dialog() {
    static std::string text;
    return text;
}
// Both channels in the order the messages came.
inline std::string& Reports() {
    static std::string text;
    return text;
}
inline void CaptureConsole(const char* t) {
    if (!t) return;
    Console() += t;
    Reports() += t;
}
inline void CaptureDialog(const char* t) {
    if (!t) return;
    Dialog() += t;
    Reports() += t;
}

// Empties the captured texts and points both channels at them.
inline void Capture() {
    Console().clear();
    Dialog().clear();
    Reports().clear();
    toConsole = CaptureConsole;
    toDialog = CaptureDialog;
}

// Base of test fixtures: the engine reset and the channels captured before
// each case, the engine reset again after it.
class EngineTest : public ::testing::Test {
protected:
    static std::string& Console() { return kvetest::Console(); }
    static std::string& Dialog() { return kvetest::Dialog(); }
    static std::string& Reports() { return kvetest::Reports(); }

    void SetUp() override {
        KVE_ResetAllState();
        Capture();
    }
    void TearDown() override { KVE_ResetAllState(); }
};

}  // namespace kvetest
