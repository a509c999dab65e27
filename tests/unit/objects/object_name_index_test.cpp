// Naming and look-up by name under long random sequences of the operations
// that add, rename, clone, reorder and remove objects: every answer, the
// shared cursor included, must be the one a plain walk of the list gives.
#include <random>
#include <string>
#include <vector>

#include "objects_fixture.h"
#include "world/object_model_box.h"
#include "script/instr_words.h"

namespace {

class NameIndex : public kvetest::ObjectListTest {
protected:
    void SetUp() override {
        kvetest::ObjectListTest::SetUp();
        const std::string body = kvetest::ModelText("#Bones:\n0\n#Vertices:\n1\n0,0,0,0\n#Edges:\n0\n#Materials:\n0\n");
        // Bases whose numbered names meet: "robot" 12 and "robot1" 2, case
        // twins, and a base too long for a name with its number.
        for (const std::string& m : kModels)
            if (m != "robot.wtf") WriteFile("Models/" + m, body);
    }

    // The plain walk: the first object in list order bearing name, other
    // passed over.
    static human_being* Walk(const std::string& name, const human_being* other = nullptr) {
        for (human_being* h = baseHuman->next; h; h = h->next)
            if (h != other && name == h->name) return h;
        return nullptr;
    }
    static human_being* LastRecord() {
        human_being* last = baseHuman;
        while (last->next) last = last->next;
        return last;
    }
    // The name a new object of this model must get: the base (the model
    // name without its extension) with the lowest number no object bears,
    // the base cut so that both fit 32 characters.
    static std::string ExpectedName(const std::string& model) {
        const std::string base = model.substr(0, model.size() - 4);
        for (unsigned long n = 1;; ++n) {
            const std::string digits = std::to_string(n);
            const std::string name = base.substr(0, 32 - digits.size()) + digits;
            if (!Walk(name)) return name;
        }
    }

    void CheckLookUps(const std::vector<std::string>& extra) {
        std::vector<std::string> probes = extra;
        for (human_being* h : List()) {
            probes.push_back(h->name);
            std::string upper = h->name;
            if (!upper.empty()) upper[0] = static_cast<char>(std::toupper(upper[0]));
            probes.push_back(upper);
        }
        for (const std::string& p : probes) {
            human_being* want = Walk(p);
            humanPtr = nullptr;
            ASSERT_EQ(GetHumanByName(p.c_str()), want) << p;
            ASSERT_EQ(humanPtr, want ? want : LastRecord()) << p;
        }
        for (human_being* h : List()) {
            ASSERT_EQ(HumanNameAlreadyUsed(h), Walk(h->name, h) ? 1 : 0) << h->name;
        }
    }

    static const std::vector<std::string> kModels;
};

const std::vector<std::string> NameIndex::kModels = {
    "robot.wtf", "robot1.wtf", "Robot.wtf", "a.wtf", std::string(40, 'q') + ".wtf", std::string(30, 'q') + ".wtf",
};

TEST_F(NameIndex, RandomOperationsAnswerAsAWalkOfTheList) {
    std::mt19937 rng(1234);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    const std::vector<std::string> names = {"robot1", "robot2", "robot12", "robot11", "Robot1", "a1", "a2",
                                            "bob", "", std::string(31, 'q') + "1", std::string(40, 'z')};
    std::vector<std::string> probes = names;
    for (int n = 1; n <= 40; ++n) {
        probes.push_back("robot" + std::to_string(n));
        probes.push_back("robot1" + std::to_string(n));
        probes.push_back("a" + std::to_string(n));
    }
    for (int step = 0; step < 3000; ++step) {
        const std::vector<human_being*> list = List();
        const int op = static_cast<int>(pick(100));
        if (op < 40 || list.empty()) {
            const std::string& model = kModels[pick(kModels.size())];
            const std::string want = ExpectedName(model);
            human_being* h = AddHuman2(model.c_str());
            ASSERT_NE(h, nullptr) << model;
            ASSERT_EQ(std::string(h->name), want) << "step " << step;
            ASSERT_EQ(LastRecord(), h);
        } else if (op < 55) {
            human_being* h = list[pick(list.size())];
            RemoveHuman(h);
        } else if (op < 75) {
            // setName refuses a name another object bears.
            selHuman = list[pick(list.size())];
            const std::string before = selHuman->name;
            const std::string wanted =
                pick(2) ? names[pick(names.size())] : list[pick(list.size())]->name;
            const bool taken = Walk(wanted.substr(0, 32), selHuman) != nullptr;
            std::string line = wanted;
            kveinstr_setName(line.data(), nullptr);
            ASSERT_EQ(std::string(selHuman->name), taken ? before : wanted.substr(0, 32));
        } else if (op < 85) {
            selHuman = list[pick(list.size())];
            const std::string want = ExpectedName(selHuman->mdl->signature.data());
            kveinstr_clone(nullptr, nullptr);
            ASSERT_NE(selHuman, nullptr);
            ASSERT_EQ(std::string(selHuman->name), want);
        } else if (op < 97) {
            // A new far-to-near order, with many equal distances.
            for (human_being* h : list) {
                const float d = static_cast<float>(pick(5));
                SetModelWorldBox(h->mdl, vector_type{d, 0, 0}, vector_type{d, 0, 0});
            }
            SortHumansForBlending();
        } else {
            DisposeAllHumans();
        }
        CheckLookUps(probes);
        if (HasFatalFailure()) {
            ADD_FAILURE() << "after step " << step << ", operation " << op;
            return;
        }
    }
}

TEST_F(NameIndex, RecordsLinkedOrRenamedByHandAreStillFound) {
    human_being* a = AddHuman2("robot.wtf");
    ASSERT_NE(a, nullptr);
    KVE_CopyString(a->name, "crate");
    EXPECT_EQ(GetHumanByName("crate"), a);
    EXPECT_EQ(GetHumanByName("robot1"), nullptr);
    human_being* b = AddHuman2("robot.wtf");
    EXPECT_STREQ(b->name, "robot1");
    // A record appended by hand behind the last one.
    human_being extra{};
    KVE_CopyString(extra.name, "extra");
    b->next = &extra;
    EXPECT_EQ(GetHumanByName("extra"), &extra);
    EXPECT_EQ(humanPtr, &extra);
    b->next = nullptr;
}

}  // namespace
