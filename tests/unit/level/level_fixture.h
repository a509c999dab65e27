// Shared fixture of the level and world-instruction tests: a clean engine
// whose game folder is a fresh temporary folder (the working directory, as
// for the player), captured report channels, a model file under Models, and
// helpers to run instruction lines and write files.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "KVE.h"
#include "engine_fixture.h"
#include "models/KVE_Models.h"
#include "script/KVE_Scripts.h"
#include "script_text.h"
#include "shell/KVE_win_types.h"
#include "temp_game_folder.h"
#include "world/KVE_Collision.h"
#include "world/KVE_Level.h"
#include "world/KVE_Objects.h"

namespace leveltest {

using kvetest::Console;
using kvetest::Dialog;
using kvetest::ReadFile;

class LevelTest : public kvetest::EngineTest {
protected:
    void SetUp() override {
        kvetest::EngineTest::SetUp();
        ASSERT_TRUE(game_.Enter("kve_level_"));
        KVE_Init();
        editMode = 4;
        // A model with two materials and two bones ("arm", "hand").
        WriteFile("Models/two.wtf", ReadFile(std::string(KVE_TEST_DATA_DIR) + "/models/two_bones.wtf"));
        // A model with one material.
        WriteFile("Models/one.wtf", ReadFile(std::string(KVE_TEST_DATA_DIR) + "/models/Models/robot.wtf"));
        Dialog().clear();
    }
    void TearDown() override {
        ReturnToNothing(0);
        KVE_ResetAllState();
        ASSERT_TRUE(game_.Leave());
    }

    // Writes a file relative to the game folder, making its folders.
    void WriteFile(const std::string& name, const std::string& text) { game_.Write(name, text); }

    // Runs one instruction line through the instruction table.
    static void Exec(const char* line) { kvetest::ExecLine(line); }
    // The same with a result buffer; returns the result text.
    static std::string ExecResult(const char* line) { return kvetest::ExecLineResult(line); }

    // A new object from a model of the game folder's Models.
    static human_being* Make(const char* model, const char* name = nullptr) {
        human_being* h = AddHuman2(model);
        if (h && name) KVE_CopyString(h->name, name);
        return h;
    }
    static int CountObjects() {
        int n = 0;
        for (human_being* h = baseHuman ? baseHuman->next : nullptr; h; h = h->next) ++n;
        return n;
    }
    static int CountGameScripts() {
        int n = 0;
        for (KVE_scripter* s = baseScript.next; s; s = s->next) ++n;
        return n;
    }
    static variable_list& R() { return gScriptVars; }

    kvetest::TempGameFolder game_;
};

}  // namespace leveltest
