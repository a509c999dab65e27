// Fixture of the object list tests: the game folder holds Models/robot.wtf
// (the committed test models), the level folder is an empty temporary one
// with a Models folder of its own.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <vector>

#include "model_fixture.h"

namespace kvetest {

class ObjectListTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        KVE_CopyString(routePath, (std::string(KVE_TEST_DATA_DIR) + "/models/").c_str());
        KVE_CopyString(currentLevelFolder, (tempDir_ + "/").c_str());
        ASSERT_EQ(mkdir((tempDir_ + "/Models").c_str(), 0755), 0);
    }
    static std::vector<human_being*> List() {
        std::vector<human_being*> all;
        for (human_being* h = baseHuman->next; h; h = h->next) all.push_back(h);
        return all;
    }
};

// Appends the n elements of a as bytes (marked "[") or "null", so that two
// models' arrays compare by content.
template <class T>
void AppendArrayBytes(std::string& out, const T* a, size_t n) {
    out += a ? "[" : "null";
    if (a) out.append(reinterpret_cast<const char*>(a), sizeof(T) * n);
}

}  // namespace kvetest
