// Hostile parameter texts and odd engine states never crash the movement and
// collision instructions or leave positions that are not numbers.
#include <cmath>
#include <string>

#include "collision_fixture.h"

using namespace colltest;

namespace {

// Fixture alias with nothing added to CollisionTest.
class RobustnessTest : public CollisionTest {};

// Pairs a printable name with an instruction handler that takes the parameter text and a result
// buffer.
struct Named {
    const char* name;
    void (*handler)(char*, char*);
};

const Named kHandlers[] = {
    {"move", kveinstr_move},         {"go", kveinstr_go},
    {"ghost", kveinstr_ghost},       {"fly", kveinstr_fly},
    {"spin", kveinstr_spin},         {"axis", kveinstr_axis},
    {"setSpeed", kveinstr_setSpeed}, {"getSpeed", kveinstr_getSpeed},
    {"size", kveinstr_size},         {"size3D", kveinstr_size3D},
    {"egg", kveinstr_egg},           {"dir", kveinstr_dir},
    {"dist", kveinstr_dist},         {"dirToAngles", kveinstr_dirToAngles},
    {"bounce", kveinstr_bounce},     {"collnormal", kveinstr_collnormal},
    {"poke", kveinstr_poke},         {"teampoke", kveinstr_teampoke},
    {"spherecoll", kveinstr_spherecoll}, {"intersect", kveinstr_intersect},
};

// Labels the target for failure messages, where a null target means the player.
const char* Who(const human_being* target, const human_being* bare) {
    return !target ? "the player" : target == bare ? "an object" : "an object without a model";
}

TEST_F(RobustnessTest, HostileTextsWithAndWithoutObjects) {
    // This is the longest text that still fits in kLineParmsSize with its terminator.
    const std::string longText(kLineParmsSize - 1, '9');
    // The texts cover empty input, integer extremes, an overflowing number, nan and inf, empty
    // fields, a lone quote, non-numeric text and short field counts.
    const char* texts[] = {"", "-2147483648,-2147483648,-2147483648", "2147483647,2147483647,2147483647",
                           "99999999999999999999,7", "nan,nan,nan,nan", "inf,-inf,inf", "1e38,1e38,1e38",
                           ",,,", "\"", "abc", "0,0,0,0", "-1", "17,17", "1,16", "16,1,e", "3,99,99",
                           longText.c_str()};
    editMode = 4;
    AddFloor(0.0f, 10.0f);
    AddWallFacingMinusX(3.0f, 10.0f);
    GenerateLevelFromMesh();
    human_being* bare = AddObject(V(0, 1, 0), V(0.5f, 0.5f, 0.5f), 0.5f, 0.5f);
    human_being* modelLess = AddObject(V(1, 1, 1), V(1, 1, 1), 1, 1);
    // The model is disposed and its pointer cleared, so the handlers meet an object that has no
    // model.
    Dispose_Korvane_Mdl(modelLess->mdl);
    modelLess->mdl = nullptr;
    for (human_being* target : {static_cast<human_being*>(nullptr), bare, modelLess}) {
        for (const Named& n : kHandlers) {
            for (const char* t : texts) {
                selHuman = target;
                // Registers are filled with a repeating -1, 0, 1 pattern: index 0 gives -1, index
                // 1 gives 0 and index 2 gives 1.
                for (int i = 0; i < kRegisterCount; ++i) gScriptVars.floats[i] = (i % 3) - 1.0;
                char parms[kLineParmsSize];
                KVE_CopyString(parms, t);
                char buffer[kResultBufferSize] = "";
                n.handler(parms, buffer);
                // A second call with a null buffer requires each handler to cope with having
                // nowhere to write a result.
                n.handler(parms, nullptr);
                const vector_type p = target ? V(target->xpos, target->ypos, target->zpos) : playerPos;
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
                    << n.name << " \"" << t << "\" on " << Who(target, bare);
                // The player is put back at (0, 1, 0) after each run, so a move cannot carry into
                // the next text.
                if (!target) playerPos = V(0, 1, 0);
            }
        }
    }
}

TEST_F(RobustnessTest, TrianglesWithMissingCornersAreSkipped) {
    editMode = 4;
    AddFloor(0.0f, 10.0f);
    level_triangle* broken = AddTriangle(V(0, 1, 0), V(1, 1, 0), V(0, 1, 1));
    GenerateLevelFromMesh();
    // The corner is cleared only after GenerateLevelFromMesh, so the built level holds a triangle
    // whose second corner pointer is null.
    broken->vertexPtrs[1] = nullptr;
    human_being* h = AddObject(V(0, 3, 0), V(0.5f, 0.5f, 0.5f), 0.5f, 0.5f);
    CollisionPacket p{};
    collideAndSlide(h, V(0.1f, 0, 0), V(0, -5, 0), &p);
    // The broken triangle lies at y 1 under the object's start, so settling at 0.5, which is the
    // floor plus the 0.5 radius, shows that triangle was skipped.
    EXPECT_NEAR(h->ypos, 0.5f, 1e-3f);
    EXPECT_EQ(StandardCollision(V(5, 5, 5), V(5, -1, 5)), 1);
    EXPECT_NEAR(s2, 0.0f, 1e-6f);
    EXPECT_EQ(StandardObjectCollision(h, V(0, -5, 0), nullptr, nullptr, nullptr), 1);
    broken->vertexPtrs[1] = broken->vertexPtrs[0];  // whole again for the teardown
}

}  // namespace
