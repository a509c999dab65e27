// Fixture of the model and object tests: a clean engine, captured report
// channels (each dialog message followed by '|'), a temporary folder for
// model files, and loaded models freed at the end.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KVE.h"
#include "engine_fixture.h"
#include "models/KVE_Models.h"
#include "script/KVE_Scripts.h"
#include "temp_game_folder.h"
#include "world/KVE_Objects.h"

namespace kvetest {

// Full path of a committed model file under tests/data/models.
inline std::string DataPath(const char* name) { return std::string(KVE_TEST_DATA_DIR) + "/models/" + name; }

class ModelTest : public EngineTest {
protected:
    // Dialog messages end with '|', to tell them apart in one string.
    static void CaptureDialogMessage(const char* t) {
        CaptureDialog(t);
        kvetest::Dialog() += '|';
    }
    void SetUp() override {
        EngineTest::SetUp();
        toDialog = CaptureDialogMessage;
        InitObjectList();
        InitLevelMaterialsAndBones();
        ASSERT_TRUE(temp_.Make("kve_models_"));
        tempDir_ = temp_.Path();
    }
    void TearDown() override {
        for (kvnmdl* m : owned_) Dispose_Korvane_Mdl(m);
        owned_.clear();
        DisposeAllHumans();  // before the shared reset empties the list
        EngineTest::TearDown();
        temp_.Remove();
    }
    // Writes `text` to a file in the temporary folder and returns its path.
    std::string WriteFile(const std::string& name, const std::string& text) { return temp_.Write(name, text); }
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
    TempFolder temp_;
    std::string tempDir_;
    std::vector<kvnmdl*> owned_;
};

// A small model file: header, then the given body (from the bone section on).
inline std::string ModelText(const std::string& body) {
    return "Korvane Mdl\n0\n#Author: \n#Date: \n#Notes: \n#PNG: 0\n\n" + body;
}

}  // namespace kvetest
