// Shared fixture of the shell tests: a clean engine with both report
// channels captured into strings.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "script/KVE_Scripts.h"
#include "shell/KVE_win_types.h"

class ShellTest : public ::testing::Test {
protected:
    static std::string& Console() {
        static std::string text;
        return text;
    }
    static std::string& Dialog() {
        static std::string text;
        return text;
    }
    static void CaptureConsole(const char* t) { Console() += t; }
    static void CaptureDialog(const char* t) { Dialog() += t; }

    void SetUp() override {
        KVE_ResetAllState();
        Console().clear();
        Dialog().clear();
        toConsole = CaptureConsole;
        toDialog = CaptureDialog;
    }
    void TearDown() override { KVE_ResetAllState(); }

    // One poll of the input as an update does it, and the end of the update.
    static void Poll() { GetAllKeys(); }
    static void EndFrame() { SaveOldKeys(); }
};

// Joins lines with CR, the line end of script texts in memory.
inline std::string ScriptLines(std::initializer_list<const char*> lines) {
    std::string t;
    for (const char* l : lines) {
        t += l;
        t += '\r';
    }
    return t;
}
