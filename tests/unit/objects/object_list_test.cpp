// The object list: creation from model files, naming, identity numbers,
// look-up and removal.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "objects_fixture.h"

using kvetest::Console;

namespace {

// The game folder holds Models/robot.wtf; the level folder starts empty.
using Objects = kvetest::ObjectListTest;

TEST_F(Objects, NewObjectHasTheCreationDefaults) {
    human_being* h = AddHuman2("robot.wtf");
    ASSERT_NE(h, nullptr) << Console();
    // The new object also becomes the current one, humanPtr.
    EXPECT_EQ(humanPtr, h);
    EXPECT_EQ(h->mdl->parent, h);
    EXPECT_EQ(h->mdl->parallelepipedShape, 0);
    EXPECT_FLOAT_EQ(h->speed, 0.02f);
    EXPECT_FLOAT_EQ(h->weight, 100.0f);
    EXPECT_EQ(h->frameTime, 30);
    EXPECT_EQ(h->objectType, 1);
    // 65535 stands until a depth sort numbers the list.
    EXPECT_EQ(h->number, 65535);
    EXPECT_STREQ(h->extra->standardPose, "Stand");
    EXPECT_STREQ(h->extra->killed1Name, "Killed1");
    EXPECT_STREQ(h->extra->killed2Name, "Killed2");
    // plane points into the object's own extra record, so it lives exactly as long as that record.
    EXPECT_EQ(h->plane, &h->extra->myPlane);
    EXPECT_FLOAT_EQ(h->extra->myPlane.b, 1.0f);
    EXPECT_FLOAT_EQ(h->extra->tempf[0], 100.0f);
    EXPECT_FLOAT_EQ(h->extra->tempf[3], 100.0f);
    EXPECT_EQ(h->next, nullptr);
}

TEST_F(Objects, NamesComeFromTheModelSignature) {
    human_being* a = AddHuman2("robot.wtf");
    human_being* b = AddHuman2("robot.wtf");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Names are the model file's base plus the lowest number that no object bears.
    EXPECT_STREQ(a->name, "robot1");
    EXPECT_STREQ(b->name, "robot2");
    EXPECT_EQ(a->ID, 0);
    EXPECT_EQ(b->ID, 1);
    RemoveHuman(a);
    // Once robot1 is removed its name is free again, but IDs keep rising, so the new object gets
    // ID 2.
    human_being* c = AddHuman2("robot.wtf");
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->name, "robot1");
    EXPECT_EQ(c->ID, 2);
    EXPECT_EQ(GetHumanByName("robot2"), b);
    // Look-up by name is case-sensitive.
    EXPECT_EQ(GetHumanByName("Robot2"), nullptr);
    // An object's own name does not count as used; a second bearer of the name does.
    EXPECT_EQ(HumanNameAlreadyUsed(b), 0);
    KVE_CopyString(c->name, "robot2");
    EXPECT_EQ(HumanNameAlreadyUsed(c), 1);
}

TEST_F(Objects, LongSignaturesAreCutToFitTheName) {
    std::string base(40, 'q');
    std::string text = kvetest::ModelText("#Bones:\n0\n#Vertices:\n1\n0,0,0,0\n#Edges:\n0\n#Materials:\n0\n");
    WriteFile("Models/" + base + ".wtf", text);
    human_being* a = AddHuman2((base + ".wtf").c_str());
    human_being* b = AddHuman2((base + ".wtf").c_str());
    ASSERT_NE(a, nullptr) << Console();
    ASSERT_NE(b, nullptr);
    // The 40-character base is cut to 31 so that base and number together fit in 32 characters.
    EXPECT_EQ(std::string(a->name), std::string(31, 'q') + "1");
    EXPECT_EQ(std::string(b->name), std::string(31, 'q') + "2");
}

TEST_F(Objects, TheLevelFolderComesBeforeTheGameFolder) {
    std::string text =
        kvetest::ModelText("#Bones:\n0\n#Vertices:\n2\n0,0,0,0\n0,0,0,0\n#Edges:\n0\n#Materials:\n0\n");
    // A two-vertex robot.wtf in the level's Models folder shadows the game folder's copy.
    WriteFile("Models/robot.wtf", text);
    human_being* h = AddHuman2("robot.wtf");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->mdl->numVertices, 2u);
    EXPECT_EQ(std::string(h->mdl->directory), tempDir_ + "/Models/");
}

TEST_F(Objects, MissingOrBrokenModelsMakeNoObject) {
    human_being* a = AddHuman2("robot.wtf");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(AddHuman2("nobody.wtf"), nullptr);
    WriteFile("Models/broken.wtf", kvetest::ModelText("#Bones:\n3\nx\n"));
    EXPECT_EQ(AddHuman2("broken.wtf"), nullptr);
    // Failed loads add nothing: the list keeps only a, and gBiggestID stays at 1.
    EXPECT_NE(Console().find("Broken model file"), std::string::npos);
    EXPECT_EQ(List(), std::vector<human_being*>{a});
    EXPECT_EQ(gBiggestID, 1);
    EXPECT_EQ(AddHuman2(std::string(3000, 'x').c_str()), nullptr);  // a path too long for any folder
}

TEST_F(Objects, IdentityNumbersAfterRemoval) {
    // gBiggestID stays one above the highest ID still in the list. Removing the only object gives
    // 0, removing the middle of IDs 0..2 keeps 3, and removing ID 2 then leaves 1.
    human_being* only = AddHuman2("robot.wtf");
    RemoveHuman(only);
    EXPECT_EQ(gBiggestID, 0);
    EXPECT_EQ(AddHuman2("robot.wtf")->ID, 0);
    human_being* one = AddHuman2("robot.wtf");
    human_being* two = AddHuman2("robot.wtf");
    RemoveHuman(one);
    EXPECT_EQ(gBiggestID, 3);
    RemoveHuman(two);
    EXPECT_EQ(gBiggestID, 1);
    EXPECT_EQ(List().size(), 1u);
}

TEST_F(Objects, RemovalForgetsTheSelection) {
    human_being* a = AddHuman2("robot.wtf");
    human_being* b = AddHuman2("robot.wtf");
    // Selection globals that point at a, or at one of its bones, are cleared when a is removed.
    selHuman = a;
    gHitPerson = a;
    gSelBone = &a->mdl->bones[0];
    RemoveHuman(a);
    EXPECT_EQ(selHuman, nullptr);
    EXPECT_EQ(gHitPerson, nullptr);
    EXPECT_EQ(gSelBone, nullptr);
    EXPECT_EQ(List(), std::vector<human_being*>{b});
    // A record that is not in the list, and null, are left alone.
    human_being stray{};
    RemoveHuman(&stray);
    RemoveHuman(nullptr);
    EXPECT_EQ(List().size(), 1u);
}

TEST_F(Objects, DisposingEveryObjectEmptiesTheList) {
    AddHuman2("robot.wtf");
    AddHuman2("robot.wtf");
    // Disposing empties the list and resets gBiggestID to 0.
    DisposeAllHumans();
    EXPECT_EQ(baseHuman->next, nullptr);
    EXPECT_EQ(gBiggestID, 0);
}

}  // namespace
