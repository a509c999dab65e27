// Every object keeps a copy of the centre of its model's world box, which the
// far-to-near order reads instead of the model. Whatever writes a box (making
// and copying objects, placing, moving, scaling and posing them), the copy
// must stay the box's centre bit for bit, and the order and the distances
// must stay those that the models' boxes give.
#include <algorithm>
#include <cstring>
#include <vector>

#include "level_fixture.h"
#include "world/object_model_box.h"

namespace leveltest {
namespace {

class BoxCentreTest : public LevelTest {
protected:
    // Poses every model at its object's place, as drawing does.
    static void PoseAll() {
        for (human_being* h = baseHuman->next; h; h = h->next)
            if (h->mdl) PoseObjectModel2(h->mdl, h->xpos, h->ypos, h->zpos, h->xang, h->yang, h->zang, h->weight);
    }
    static bool SameBits(const vector_type& a, const vector_type& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
};

struct Distance {
    human_being* object;
    float distance;
};

// The objects far to near and their distances, reckoned from the models'
// boxes: a stable sort by falling distance (the list's own order for ties).
std::vector<Distance> FromTheModels() {
    const vector_type eye{playerPos.x, playerPos.y + 1.0f, playerPos.z};
    std::vector<Distance> all;
    for (human_being* h = baseHuman->next; h; h = h->next) {
        vector_type c{h->xpos, h->ypos, h->zpos};
        if (h->mdl)
            c = vector_type{(h->mdl->newBoxMin.x + h->mdl->newBoxMax.x) * 0.5f,
                            (h->mdl->newBoxMin.y + h->mdl->newBoxMax.y) * 0.5f,
                            (h->mdl->newBoxMin.z + h->mdl->newBoxMax.z) * 0.5f};
        all.push_back({h, h->HUD ? vectorDistance(c, vector_type{0, 0, 0}) : vectorDistance(c, eye)});
    }
    std::stable_sort(all.begin(), all.end(), [](const Distance& a, const Distance& b) { return a.distance > b.distance; });
    return all;
}

TEST_F(BoxCentreTest, EveryBoxWriteKeepsTheCentreAndTheOrderFollowsTheModels) {
    // Each step selects an object by name (null: keep the selection) and
    // runs a line; "pose" poses every model as a drawn frame does.
    struct Step {
        const char* select;
        const char* line;
    } steps[] = {
        {nullptr, "make \"one\""},     {nullptr, "put 4,0,-3"},       {nullptr, "make \"two\""},
        {nullptr, "put -2,1,-6"},      {nullptr, "make \"one\""},     {nullptr, "put 0,0,-9"},
        {nullptr, "pose"},             {"one1", "move 2"},            {"two1", "ghost 1.5"},
        {"one2", "fly 1"},             {"one1", "spin 0,90,0"},           {nullptr, "move 3"},
        {nullptr, "pose"},             {"two1", "size 150"},          {"one2", "size3D 1,2,3"},
        {nullptr, "pose"},             {"one1", "clone"},             {nullptr, "put 1,0,-12"},
        {"two1", "hud 1"},             {nullptr, "pose"},             {"one1", "move 3e38"},
        {nullptr, "move 3e38"},        {"one2", "put 0,0,0"},         {nullptr, "pose"},
        {"one1", "off"},               {"two1", "hud 0"},             {nullptr, "pose"},
    };
    playerPos = vector_type{0.5f, 0.0f, 2.0f};
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.select ? s.select : "") + ": " + s.line);
        if (s.select) {
            selHuman = GetHumanByName(s.select);
            ASSERT_NE(selHuman, nullptr);
        }
        if (std::strcmp(s.line, "pose") == 0)
            PoseAll();
        else
            Exec(s.line);
        for (human_being* h = baseHuman->next; h; h = h->next) {
            ASSERT_NE(h->mdl, nullptr);
            EXPECT_TRUE(SameBits(h->boxCentre, ModelBoxCentre(h->mdl->newBoxMin, h->mdl->newBoxMax))) << h->name;
        }
        const std::vector<Distance> want = FromTheModels();
        SortHumansForBlending();
        size_t k = 0;
        for (human_being* h = baseHuman->next; h; h = h->next, ++k) {
            ASSERT_LT(k, want.size());
            EXPECT_EQ(h, want[k].object) << "place " << k;
            EXPECT_EQ(h->number, static_cast<int>(k));
            EXPECT_TRUE(SameBits(vector_type{h->tempFloat, 0, 0}, vector_type{want[k].distance, 0, 0})) << h->name;
        }
        EXPECT_EQ(k, want.size());
    }
}

}  // namespace
}  // namespace leveltest
