// Fixture of the shell tests: a clean engine with both report channels
// captured, and the input poll as an update does it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine_fixture.h"
#include "script/KVE_Scripts.h"
#include "script_text.h"
#include "shell/KVE_win_types.h"

class ShellTest : public kvetest::EngineTest {
protected:
    // One poll of the input as an update does it, and the end of the update.
    static void Poll() { GetAllKeys(); }
    static void EndFrame() { SaveOldKeys(); }
};

using kvetest::ScriptLines;
