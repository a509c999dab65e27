// Shared fixture of the model and object tests: a clean engine, captured
// report channels, and temporary model files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "KVE.h"
#include "models/KVE_Models.h"
#include "script/KVE_Scripts.h"
#include "world/KVE_Objects.h"

namespace kvetest {

inline std::string& Console() {
    static std::string text;
    return text;
}
inline std::string& Dialog() {
    static std::string text;
    return text;
}
inline void CaptureConsole(const char* t) { Console() += t; }
inline void CaptureDialog(const char* t) {
    Dialog() += t;
    Dialog() += '|';
}

inline std::string DataPath(const char* name) { return std::string(KVE_TEST_DATA_DIR) + "/models/" + name; }

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVE_ResetAllState();
        Console().clear();
        Dialog().clear();
        toConsole = CaptureConsole;
        toDialog = CaptureDialog;
        InitObjectList();
        InitLevelMaterialsAndBones();
        char pattern[] = "/tmp/kve_models_XXXXXX";
        char* dir = mkdtemp(pattern);
        ASSERT_NE(dir, nullptr);
        tempDir_ = dir;
    }
    void TearDown() override {
        for (kvnmdl* m : owned_) Dispose_Korvane_Mdl(m);
        owned_.clear();
        DisposeAllHumans();  // before the shared reset empties the list
        KVE_ResetAllState();
        std::string cmd = "rm -rf '" + tempDir_ + "'";
        if (std::system(cmd.c_str()) != 0) {
        }
    }
    // Writes `text` to a file in the temporary folder and returns its path.
    std::string WriteFile(const std::string& name, const std::string& text) {
        std::string path = tempDir_ + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        return path;
    }
    // Loads a model; null when the loader refuses it. Freed at tear-down.
    kvnmdl* Load(const std::string& path) {
        kvnmdl* m = new kvnmdl();
        if (!Load_Korvane_Mdl(path.c_str(), m)) {
            Dispose_Korvane_Mdl(m);
            return nullptr;
        }
        owned_.push_back(m);
        return m;
    }
    std::string tempDir_;
    std::vector<kvnmdl*> owned_;
};

// A small model file: header, then the given body (from the bone section on).
inline std::string ModelText(const std::string& body) {
    return "Korvane Mdl\n0\n#Author: \n#Date: \n#Notes: \n#PNG: 0\n\n" + body;
}

}  // namespace kvetest
