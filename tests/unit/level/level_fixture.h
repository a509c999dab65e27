// Shared fixture of the level and world-instruction tests: a clean engine
// whose game folder is a fresh temporary folder (the working directory, as
// for the player), captured report channels, a model file under Models, and
// helpers to run instruction lines and write files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "KVE.h"
#include "models/KVE_Models.h"
#include "script/KVE_Scripts.h"
#include "shell/KVE_win_types.h"
#include "world/KVE_Collision.h"
#include "world/KVE_Level.h"
#include "world/KVE_Objects.h"

namespace leveltest {

inline std::string& Console() {
    static std::string text;
    return text;
}
inline std::string& Dialog() {
    static std::string text;
    return text;
}
inline void CaptureConsole(const char* t) { Console() += t; }
inline void CaptureDialog(const char* t) { Dialog() += t; }

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class LevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVE_ResetAllState();
        Console().clear();
        Dialog().clear();
        toConsole = CaptureConsole;
        toDialog = CaptureDialog;
        char pattern[] = "/tmp/kve_level_XXXXXX";
        char* dir = mkdtemp(pattern);
        ASSERT_NE(dir, nullptr);
        gameDir_ = dir;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd_ = cwd;
        ASSERT_EQ(chdir(dir), 0);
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
        ASSERT_EQ(chdir(oldCwd_.c_str()), 0);
        std::string cmd = "chmod -R u+w '" + gameDir_ + "' && rm -rf '" + gameDir_ + "'";
        if (std::system(cmd.c_str()) != 0) {
        }
    }

    // Writes a file relative to the game folder, making its folders.
    void WriteFile(const std::string& name, const std::string& text) {
        size_t slash = name.rfind('/');
        if (slash != std::string::npos) {
            std::string cmd = "mkdir -p '" + name.substr(0, slash) + "'";
            ASSERT_EQ(std::system(cmd.c_str()), 0);
        }
        std::ofstream out(name, std::ios::binary);
        out << text;
    }

    // Runs one instruction line through the instruction table.
    static void Exec(const char* line) {
        char copy[kScriptLineSize];
        char cmd[kCommandWordSize];
        char parms[kLineParmsSize];
        KVE_CopyString(copy, line);
        MakeKVECommandOutOfLine(copy, cmd, parms);
        ExecuteKVECommand(cmd, parms, nullptr);
    }
    // The same with a result buffer; returns the result text.
    static std::string ExecResult(const char* line) {
        char copy[kScriptLineSize];
        char cmd[kCommandWordSize];
        char parms[kLineParmsSize];
        char buffer[kResultBufferSize] = "";
        KVE_CopyString(copy, line);
        MakeKVECommandOutOfLine(copy, cmd, parms);
        ExecuteKVECommand(cmd, parms, buffer);
        return buffer;
    }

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

    std::string gameDir_;
    std::string oldCwd_;
};

}  // namespace leveltest
