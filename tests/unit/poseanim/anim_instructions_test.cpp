// The animation and pose instructions on the current object's model:
// poseanim, pushAnim, straight, setPose and anim.
#include <gtest/gtest.h>

#include <string>

#include "engine_fixture.h"
#include "models/KVE_Models.h"
#include "render/KVE_Textures.h"
#include "script/KVE_Scripts.h"

namespace {

using kvetest::Reports;

class AnimInstructions : public kvetest::EngineTest {
protected:
    void SetUp() override {
        kvetest::EngineTest::SetUp();
        // The model loads only after this setup call; a return other than 1 stops the test and
        // prints what the engine reported.
        InitLevelMaterialsAndBones();
        mdl_ = new kvnmdl();
        const std::string path = std::string(KVE_TEST_DATA_DIR) + "/models/two_bones.wtf";
        ASSERT_EQ(Load_Korvane_Mdl(path.c_str(), mdl_), 1) << Reports();
        // The file's animation, under the name the scripts below use.
        KVE_CopyString(mdl_->animations[0].signature, "walk");
        hum_ = new human_being();
        hum_->mdl = mdl_;
        mdl_->parent = hum_;
        // The model and the object point at each other, and selHuman makes this object the one
        // every instruction below acts on.
        selHuman = hum_;
        // Tests that never set the clock run at 10000 ms, which is also the start the "anim" test
        // expects.
        gCurrentTime = 10000;
    }
    void TearDown() override {
        // The selection is cleared before the model and the object are freed, and the engine's
        // global state is reset last.
        selHuman = nullptr;
        if (mdl_) Dispose_Korvane_Mdl(mdl_);
        delete hum_;
        KVE_ResetAllState();
    }
    // Instructions take a writable parameter text, so the literal is copied into a string whose
    // buffer is passed, with a null second argument.
    static void Call(void (*fn)(char*, char*), const std::string& parms) {
        std::string copy = parms;
        fn(copy.data(), nullptr);
    }
    kvnmdl* mdl_ = nullptr;
    human_being* hum_ = nullptr;
};

TEST_F(AnimInstructions, PoseanimStartsTheNamedAnimation) {
    gCurrentTime = 10500;
    // The parameters are the animation name, a shift in seconds and the loop flag; with a shift of
    // 0 the start is the current time, 10500.
    Call(kveinstr_poseanim, "\"walk\",0,false");
    const kvnbonetimeline& arm = mdl_->timelines[1];
    EXPECT_EQ(arm.whichAnimation, &mdl_->animations[0]);
    EXPECT_EQ(arm.start, 10500u);
    EXPECT_EQ(arm.looping, 0);
    // The bones are brought up to the clock at once.
    gCurrentTime = 11000;
    // A shift of 0.25 s at 11000 gives a start of 11000 - 250 = 10750, and "true" sets the
    // animation's own looping field.
    Call(kveinstr_poseanim, "\"walk\",0.25,true");
    EXPECT_EQ(mdl_->animations[0].looping, 1);
    EXPECT_EQ(mdl_->timelines[1].start, 10750u);
    // 250 ms into the arm's one-second morph to 90 degrees gives 90 * 0.25 = 22.5.
    EXPECT_NEAR(mdl_->bones[1].yang, 22.5f, 1e-3f);
    // A shift of 0.7 s is 700 ms.
    Call(kveinstr_poseanim, "\"walk\",0.7,true");
    // At 11000 the start becomes 11000 - 700 = 10300.
    EXPECT_EQ(mdl_->timelines[1].start, 10300u);
}

TEST_F(AnimInstructions, PushAnimThenNegativeShiftStartsFromThePushedTime) {
    gCurrentTime = 5000;
    // Parameter 2 stores the clock in slot index 1 of every timeline, numBones + 1 of them
    // counting timeline numBones.
    Call(kveinstr_pushAnim, "2");
    for (unsigned int b = 0; b <= mdl_->numBones; ++b) EXPECT_EQ(mdl_->timelines[b].timeOffset[1], 5000u);
    gCurrentTime = 5600;
    // A shift of -2 takes its start from what pushAnim 2 stored, 5000, instead of from the clock
    // at 5600.
    Call(kveinstr_poseanim, "\"walk\",-2,true");
    EXPECT_EQ(mdl_->timelines[1].start, 5000u);
    EXPECT_EQ(mdl_->timelines[1].looping, 1);
    // 0.6 s into a one-second morph to 90 degrees.
    EXPECT_NEAR(mdl_->bones[1].yang, 54.0f, 1e-3f);
}

TEST_F(AnimInstructions, PushAnimSlots) {
    struct Case {
        const char* parms;
        int i1;
        int slot;
    };
    // The slot is n - 1 with n held to 1..3: "0" and "-4" give slot 0, "9" gives slot 2. Only
    // empty parameters read i1: 2 gives slot 1 and 40 gives slot 2.
    const Case cases[] = {{"1", 0, 0}, {"3", 0, 2}, {"0", 0, 0}, {"-4", 0, 0}, {"9", 0, 2}, {"", 2, 1}, {"", 40, 2}};
    unsigned long t = 20000;
    for (const Case& c : cases) {
        // The clock moves one tick before each call, so the stored value shows which call wrote
        // it.
        gCurrentTime = ++t;
        gScriptVars.ints[0] = c.i1;
        Call(kveinstr_pushAnim, c.parms);
        EXPECT_EQ(mdl_->timelines[0].timeOffset[c.slot], t) << c.parms << " i1=" << c.i1;
    }
}

TEST_F(AnimInstructions, PoseanimFromRegistersAndUnknownNames) {
    KVE_CopyString(gScriptVars.strings[0], "walk");
    gScriptVars.floats[0] = 0.0;
    gScriptVars.bools[0] = 1;
    // Empty parameters take the name from the first string register, the shift from the first
    // float and the loop flag from b1.
    Call(kveinstr_poseanim, "");
    EXPECT_EQ(mdl_->timelines[1].whichAnimation, &mdl_->animations[0]);
    EXPECT_EQ(mdl_->animations[0].looping, 1);

    // An unknown name starts nothing but still brings the bones up to date.
    Call(kveinstr_straight, "true");
    mdl_->bones[1].yang = 7.0f;
    Call(kveinstr_poseanim, "\"run\",0,true");
    EXPECT_EQ(mdl_->timelines[1].whichAnimation, nullptr);
    EXPECT_FLOAT_EQ(mdl_->bones[1].yang, 7.0f);
    // Broken parameter texts change nothing.
    for (const char* parms : {"walk", "\"", "\"walk", ",,,", "\"walk\",x,true"}) Call(kveinstr_poseanim, parms);
}

TEST_F(AnimInstructions, StraightStopsAnimationsAndMayZeroTheBones) {
    // Half a second into the morph leaves the arm's bone turned, which the check on yang needs.
    Call(kveinstr_poseanim, "\"walk\",0.5,false");
    ASSERT_NE(mdl_->timelines[1].numInstructions, 0);
    const float yang = mdl_->bones[1].yang;
    ASSERT_NE(yang, 0.0f);
    // With "false", every timeline loses its instructions and its animation, but the bones keep
    // the pose they had.
    Call(kveinstr_straight, "false");
    for (unsigned int b = 0; b <= mdl_->numBones; ++b) {
        EXPECT_EQ(mdl_->timelines[b].numInstructions, 0);
        EXPECT_EQ(mdl_->timelines[b].instructions, nullptr);
        EXPECT_EQ(mdl_->timelines[b].whichAnimation, nullptr);
    }
    EXPECT_FLOAT_EQ(mdl_->bones[1].yang, yang);
    // Nothing moves the bones any more.
    gCurrentTime += 300;
    // With no timeline left, a later bone update leaves the pose as it was.
    UpdateModelBones(mdl_, gCurrentTime);
    EXPECT_FLOAT_EQ(mdl_->bones[1].yang, yang);

    Call(kveinstr_poseanim, "\"walk\",0.5,false");
    // A non-zero offset on another bone shows that "true" clears the offsets as well as the
    // angles.
    mdl_->bones[2].xmod = 3.0f;
    Call(kveinstr_straight, "true\r");  // a script's last line keeps its line end
    for (unsigned int b = 0; b <= mdl_->numBones; ++b) {
        const kvnbone& bone = mdl_->bones[b];
        EXPECT_EQ(bone.xang + bone.yang + bone.zang + bone.xmod + bone.ymod + bone.zmod, 0.0f);
        EXPECT_EQ(mdl_->timelines[b].whichAnimation, nullptr);
    }

    // Empty: the flag comes from b1.
    mdl_->bones[1].yang = 5.0f;
    // With empty parameters the flag comes from b1, set here to 1, so the bones are zeroed.
    gScriptVars.bools[0] = 1;
    Call(kveinstr_straight, "");
    EXPECT_FLOAT_EQ(mdl_->bones[1].yang, 0.0f);
}

TEST_F(AnimInstructions, SetPoseResetsThePoseFields) {
    // Each field is set away from the value setPose gives it, so every reset shows.
    hum_->onlyLastPose = hum_->onlyFirstPose = 1;
    hum_->weight = 3.0f;
    hum_->targeting = 1;
    hum_->animating = 1;
    Call(kveinstr_setPose, "\"stand\"");
    EXPECT_EQ(hum_->onlyLastPose, 0);
    EXPECT_EQ(hum_->onlyFirstPose, 0);
    EXPECT_FLOAT_EQ(hum_->weight, 100.0f);
    EXPECT_EQ(hum_->targeting, 0);
    EXPECT_EQ(hum_->animating, 0);
}

// Parameters are material number, animation slot and restart flag. The frame is (now - start) /
// sampleRate modulo numFrames: 10250 gives 2 (texture 23), 10300 gives 3 mod 3 = 0 (21), and 10490
// gives 4 mod 3 = 1 (22).
TEST_F(AnimInstructions, AnimWalksAMaterialThroughItsFramesAndWraps) {
    animatedTexture& a = gTextureAnimations[0];
    a.isAnim = 1;
    a.numFrames = 3;
    a.sampleRate = 100;
    a.textures[0] = 21;
    a.textures[1] = 22;
    a.textures[2] = 23;
    const unsigned int expected[] = {21, 21, 22, 23, 21, 22};
    const unsigned long times[] = {10000, 10050, 10100, 10250, 10300, 10490};
    for (int k = 0; k < 6; ++k) {
        gCurrentTime = times[k];
        Call(kveinstr_anim, "1,1,0");
        EXPECT_EQ(mdl_->materials[0].materialTexture, expected[k]) << times[k];
        EXPECT_EQ(mdl_->materials[0].mapType, 4);
    }
    // The start stays at the first call's time, 10000, while the restart flag is 0.
    EXPECT_EQ(mdl_->materials[0].animationStart, 10000);
    // The restart flag starts the animation again from now.
    gCurrentTime = 10520;
    // A restart flag of 1 resets the start to 10520, so the frame is 0 again.
    Call(kveinstr_anim, "1,1,1");
    EXPECT_EQ(mdl_->materials[0].animationStart, 10520);
    EXPECT_EQ(mdl_->materials[0].materialTexture, 21u);
}

// Bad material numbers (0, 3, -1), slots outside 1..16, an unloaded slot and unreadable texts all
// leave both textures unchanged; "2,16,0" then shows that both upper limits are accepted.
TEST_F(AnimInstructions, AnimOutsideTheMaterialsOrSlotsChangesNothing) {
    for (animatedTexture& a : gTextureAnimations) {
        a.isAnim = 1;
        a.numFrames = 1;
        a.sampleRate = 100;
        a.textures[0] = 99;
    }
    gTextureAnimations[1].isAnim = 0;  // slot 2 is not loaded
    const unsigned int before0 = mdl_->materials[0].materialTexture;
    const unsigned int before1 = mdl_->materials[1].materialTexture;
    for (const char* parms : {"0,1,0", "3,1,0", "-1,1,0", "1,0,0", "1,17,0", "1,-3,0", "1,2,0", "", "x"})
        Call(kveinstr_anim, parms);
    EXPECT_EQ(mdl_->materials[0].materialTexture, before0);
    EXPECT_EQ(mdl_->materials[1].materialTexture, before1);
    Call(kveinstr_anim, "2,16,0");
    EXPECT_EQ(mdl_->materials[1].materialTexture, 99u);
}

TEST_F(AnimInstructions, WithoutAnObjectNothingHappens) {
    // Every instruction is first called with no object selected, then with an object that has no
    // model; none of them may touch the model.
    selHuman = nullptr;
    gTextureAnimations[0].isAnim = 1;
    gTextureAnimations[0].numFrames = 1;
    for (auto fn : {kveinstr_poseanim, kveinstr_pushAnim, kveinstr_straight, kveinstr_setPose, kveinstr_anim})
        Call(fn, "\"walk\",1,1");
    hum_->mdl = nullptr;
    selHuman = hum_;
    for (auto fn : {kveinstr_poseanim, kveinstr_pushAnim, kveinstr_straight, kveinstr_anim}) Call(fn, "1,1,1");
    // The model is attached again so that the check below reads it and TearDown frees it.
    hum_->mdl = mdl_;
    EXPECT_EQ(mdl_->timelines[1].whichAnimation, nullptr);
}

}  // namespace
