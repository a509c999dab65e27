// Removing objects: the list, the next identity number and the shared cursor
// come out as a walk of the list gives them, whatever order the far-to-near
// sort or hand-linking left the list in.
#include <algorithm>
#include <vector>

#include "objects_fixture.h"
#include "world/object_model_box.h"

namespace {

using Removal = kvetest::ObjectListTest;

// What a walk of the list finds after a removal: one above the largest
// identity number (0 at least), or 0 for an empty list.
long WalkedNextID() {
    long biggest = -1;
    for (human_being* h = baseHuman->next; h; h = h->next) {
        if (biggest < 0) biggest = 0;
        if (h->ID > biggest) biggest = h->ID;
    }
    return biggest < 0 ? 0 : biggest + 1;
}

human_being* WalkedLast() {
    human_being* last = baseHuman;
    while (last->next) last = last->next;
    return last;
}

// Places an object's box round x on the x axis, so that the far-to-near
// order follows x (the eye is at the origin).
void PlaceAt(human_being* h, float x) {
    SetModelWorldBox(h->mdl, vector_type{x, 0, 0}, vector_type{x, 0, 0});
}

TEST_F(Removal, RemovingGivesWhatAWalkOfTheListGives) {
    std::vector<human_being*> made;
    for (int k = 0; k < 12; ++k) made.push_back(AddHuman2("robot.wtf"));
    for (human_being* h : made) ASSERT_NE(h, nullptr) << Console();
    for (size_t k = 0; k < made.size(); ++k) PlaceAt(made[k], float((k * 7) % 12));
    playerPos = vector_type{0, -1, 0};
    SortHumansForBlending();

    // Removals from the front, the back, the middle; the newest object
    // last, so that its number is given again.
    struct Step {
        const char* what;
        int pick;        // index into the current list; -1: the newest object
        bool sortAfter;  // reorder the list before the next removal
        bool makeAfter;  // make another object before the next removal
    };
    const Step steps[] = {
        {"first", 0, false, false},   {"last", 100, true, false},  {"middle", 4, false, true},
        {"second", 1, true, true},    {"newest", -1, false, false}, {"newest again", -1, true, false},
        {"middle again", 3, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        std::vector<human_being*> before = List();
        human_being* gone = nullptr;
        if (s.pick < 0) {
            for (human_being* h : before)
                if (!gone || h->ID > gone->ID) gone = h;
        } else {
            gone = before[std::min<size_t>(size_t(s.pick), before.size() - 1)];
        }
        std::vector<human_being*> expected;
        for (human_being* h : before)
            if (h != gone) expected.push_back(h);
        RemoveHuman(gone);
        EXPECT_EQ(List(), expected);
        EXPECT_EQ(gBiggestID, WalkedNextID());
        EXPECT_EQ(humanPtr, WalkedLast());
        if (s.sortAfter) {
            for (human_being* h : List()) PlaceAt(h, float((h->ID * 5) % 13));
            SortHumansForBlending();
        }
        if (s.makeAfter) {
            human_being* h = AddHuman2("robot.wtf");
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(h->ID, WalkedNextID() - 1);
            PlaceAt(h, 3.5f);
        }
    }
}

TEST_F(Removal, RecordsOutsideTheListAndHandLinkedListsAreHandled) {
    human_being* a = AddHuman2("robot.wtf");
    human_being* b = AddHuman2("robot.wtf");
    human_being* c = AddHuman2("robot.wtf");
    human_being* d = AddHuman2("robot.wtf");
    ASSERT_NE(d, nullptr);

    // A record that is not listed is left alone.
    human_being stray{};
    stray.listPrev = a;
    RemoveHuman(&stray);
    EXPECT_EQ(List(), (std::vector<human_being*>{a, b, c, d}));
    EXPECT_EQ(gBiggestID, 4);

    // The middle relinked by hand into a, c, b, d: the records' notes of
    // their predecessors are stale, and removal still finds the right ones.
    a->next = c;
    c->next = b;
    b->next = d;
    RemoveHuman(b);
    EXPECT_EQ(List(), (std::vector<human_being*>{a, c, d}));
    EXPECT_EQ(gBiggestID, 4);
    RemoveHuman(c);
    RemoveHuman(d);
    EXPECT_EQ(List(), (std::vector<human_being*>{a}));
    EXPECT_EQ(gBiggestID, 1);
    RemoveHuman(a);
    EXPECT_EQ(baseHuman->next, nullptr);
    EXPECT_EQ(gBiggestID, 0);
    EXPECT_EQ(humanPtr, baseHuman);
}

}  // namespace
