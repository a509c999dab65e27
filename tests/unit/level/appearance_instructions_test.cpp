// Instructions that change the materials and display flags of the current
// object, the tint, background and fog colours, and the light selection.
#include "level_fixture.h"
#include "shell/KVE_Frame.h"
#include "shell/KVE_win_types.h"

namespace leveltest {
namespace {

// Each test gets two objects: one.wtf with one material and two.wtf with two. SetUp asserts the
// two-material count that the tests rely on.
class AppearanceTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        one_ = Make("one.wtf", "one");  // one material
        two_ = Make("two.wtf", "two");  // two materials
        ASSERT_TRUE(one_ && two_);
        ASSERT_EQ(two_->mdl->numMaterials, 2u);
    }
    // Takes the 1-based material number used by the instructions and returns that material of the
    // object's model.
    static kvnmtrl& M(human_being* h, int m) { return h->mdl->materials[m - 1]; }
    human_being* one_ = nullptr;
    human_being* two_ = nullptr;
};

TEST_F(AppearanceTest, MaterialInstructionsRespectTheModelsMaterialCount) {
    selHuman = one_;
    // A copy taken before the instructions run, so the test can show which fields stayed the same.
    const kvnmtrl before = M(one_, 1);
    // Every instruction names material 2 on a one-material model, so none may touch it; only the
    // last names material 0.
    for (const char* line : {"col 2,1,0,0", "alpha 2,0.5", "shininess 2,9", "smooth 2,true", "wire 2,3",
                             "emission 2,1,1,1,1", "ambient 2,1,1,1,1", "diffuse 2,1,1,1,1",
                             "specular 2,1,1,1,1", "tex 2,\"a.png\"", "col 0,1,0,0"}) {
        SCOPED_TRACE(line);
        Exec(line);
    }
    // Only "col 0,..." (0 becomes 1) reached the model's one material.
    EXPECT_EQ(M(one_, 1).red, 1.0f);
    EXPECT_EQ(M(one_, 1).green, 0.0f);
    EXPECT_EQ(M(one_, 1).alpha, before.alpha);
    EXPECT_EQ(M(one_, 1).matShininess, before.matShininess);
    EXPECT_EQ(M(one_, 1).wireSize, before.wireSize);
    EXPECT_EQ(M(one_, 1).shadeModel, before.shadeModel);

    selHuman = nullptr;
    Exec("col 1,0,0,1");
    // Without a selected object, material instructions change nothing.
    EXPECT_EQ(M(one_, 1).blue, 0.0f);  // no object: unchanged
}

TEST_F(AppearanceTest, MaterialInstructionsSetTheirFields) {
    selHuman = two_;
    // mapType is preset so the test can show that a colour instruction resets it.
    M(two_, 2).mapType = 1;
    Exec("col 2,1,0,0");
    EXPECT_EQ(M(two_, 2).red, 1.0f);
    EXPECT_EQ(M(two_, 2).green, 0.0f);
    EXPECT_EQ(M(two_, 2).mapType, 0);  // plain colour: no texture shows
    Exec("alpha 2,0.25");
    EXPECT_EQ(M(two_, 2).alpha, 0.25f);
    // Setting alpha also sets transparencyMode to 1.
    EXPECT_EQ(M(two_, 2).transparencyMode, 1);
    Exec("alpha 9,0.5");  // outside 1..8: material 1
    EXPECT_EQ(M(two_, 1).alpha, 0.5f);
    Exec("shininess 1,12.5");
    EXPECT_EQ(M(two_, 1).matShininess, 12.5f);
    Exec("smooth 1,true");
    // Only the word "true" turns smooth shading on; "yes" turns it off.
    EXPECT_EQ(M(two_, 1).shadeModel, 1);
    Exec("smooth 1,yes");
    EXPECT_EQ(M(two_, 1).shadeModel, 0);
    Exec("wire 2,2.5");
    EXPECT_EQ(M(two_, 2).wireSize, 2.5f);
    Exec("emission 1,0.1,0.2,0.3,0.4");
    EXPECT_EQ(M(two_, 1).matEmission[2], 0.3f);
    Exec("ambient 1,0.5,0.5,0.5,1");
    EXPECT_EQ(M(two_, 1).matAmbient[0], 0.5f);
    Exec("diffuse 2,0.1,0.2,0.3,0.4");
    EXPECT_EQ(M(two_, 2).matDiffuse[3], 0.4f);
    Exec("specular 2,1,1,0,1");
    EXPECT_EQ(M(two_, 2).matSpecular[2], 0.0f);
    Exec("tex 2,\"not-loaded.png\"");
    // A texture that did not load still sets mapType 4, and materialTexture stays 0.
    EXPECT_EQ(M(two_, 2).mapType, 4);
    EXPECT_EQ(M(two_, 2).materialTexture, 0u);

    // The register forms.
    R().ints[0] = 2;
    R().floats[0] = 0.75, R().floats[1] = 0.5, R().floats[2] = 0.25;
    Exec("col");
    EXPECT_EQ(M(two_, 2).red, 0.75f);
    EXPECT_EQ(M(two_, 2).blue, 0.25f);
    R().ints[0] = 0;
    Exec("alpha");  // 0 becomes 1
    EXPECT_EQ(M(two_, 1).alpha, 0.75f);
}

TEST_F(AppearanceTest, DisplayFlagsAndWholeSceneWire) {
    selHuman = one_;
    Exec("hud true");
    Exec("lux true");
    EXPECT_EQ(one_->HUD, 1);
    EXPECT_EQ(one_->lux, 1);
    Exec("hud TRUE");
    // "TRUE" in capitals does not count as true, so the flag goes back to 0.
    EXPECT_EQ(one_->HUD, 0);
    R().bools[0] = 1;
    // Without arguments, lux takes its value from bools[0].
    Exec("lux");
    EXPECT_EQ(one_->lux, 1);
    selHuman = nullptr;
    // With no object selected, wire sets the scene-wide gWireMesh instead of a material.
    Exec("wire true");
    EXPECT_EQ(gWireMesh, 1);
    Exec("wire off");
    EXPECT_EQ(gWireMesh, 0);
}

TEST_F(AppearanceTest, TintBackgroundAndFogColours) {
    Exec("rgb 0.5,0.25,1");
    EXPECT_EQ(baseCol1, 0.5f);
    EXPECT_EQ(baseCol3, 1.0f);
    Exec("backcol 0.1,0.2,0.3");
    EXPECT_EQ(backCol.y, 0.2f);
    Exec("fogcol 0.7,0.8,0.9");
    EXPECT_EQ(fogColor[0], 0.7f);
    EXPECT_EQ(fogColor[2], 0.9f);
    // fogcol sets only the three colour parts, and the fourth stays 0.
    EXPECT_EQ(fogColor[3], 0.0f);
    R().floats[0] = 1, R().floats[1] = 1, R().floats[2] = 0;
    Exec("backcol");
    EXPECT_EQ(backCol.x, 1.0f);
    EXPECT_EQ(backCol.z, 0.0f);
}

TEST_F(AppearanceTest, LightNumbersWrapIntoTheEightLights) {
    struct Case {
        const char* line;
        int light;
    } cases[] = {{"light 1", 0}, {"light 8", 7}, {"light 9", 0}, {"light 0", 7}, {"light -7", 0}, {"light -2147483648", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Reset before each case, so that each light instruction is shown setting selectionType to
        // 1.
        selectionType = 0;
        Exec(c.line);
        EXPECT_EQ(selectedLight, c.light);
        EXPECT_EQ(selectionType, 1);
    }
    Exec("light none");
    // "light none" clears the light selection.
    EXPECT_EQ(selectionType, 0);
    // While a light is selected the colour instructions leave the materials.
    selHuman = two_;
    Exec("light 2");
    const float before = M(two_, 1).matDiffuse[0];
    Exec("diffuse 1,0.5,0.5,0.5,1");
    // With light 2 selected, the diffuse instruction leaves the object's material 1 unchanged.
    EXPECT_EQ(M(two_, 1).matDiffuse[0], before);
}

}  // namespace
}  // namespace leveltest
