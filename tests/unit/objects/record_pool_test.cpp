// Pools of records: records side by side in the order they are made, freed
// ones handed out again, empty blocks given back, and the records of objects,
// their models and their scripts taken from and given back to their pools.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "objects_fixture.h"
#include "script/operand_fields.h"
#include "world/record_pool.h"

namespace {

char* At(void* p) { return static_cast<char*>(p); }

TEST(RecordPool, RecordsComeSideBySideInTheOrderTheyAreMade) {
    struct Case {
        size_t size, stride;
    };
    // Records of a cache line or more start on one and take a number of
    // lines that four does not divide; smaller ones keep the heap's
    // alignment.
    const Case cases[] = {{8, 16},    {24, 32},     {64, 64},     {216, 320},
                          {608, 640}, {4095, 4160}, {9193, 9280}, {10312, 10368}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        KVE_RecordPool pool(c.size);
        EXPECT_EQ(pool.Stride(), c.stride);
        std::vector<void*> made;
        for (int k = 0; k < 16; ++k) made.push_back(pool.Allocate());
        for (size_t k = 1; k < made.size(); ++k) EXPECT_EQ(At(made[k]) - At(made[k - 1]), ptrdiff_t(c.stride));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(made[0]) % (c.stride >= 64 ? 64 : 16), 0u);
        if (c.stride >= 64) {
            // Sixteen neighbours start at sixteen places within a page: the
            // same field of each falls into a cache set of its own.
            std::vector<uintptr_t> places;
            for (void* p : made) places.push_back(reinterpret_cast<uintptr_t>(p) % 4096);
            std::sort(places.begin(), places.end());
            EXPECT_EQ(std::unique(places.begin(), places.end()) - places.begin(), 16);
        }
        EXPECT_EQ(pool.Live(), 16u);
        for (void* p : made) pool.Free(p);
        EXPECT_EQ(pool.Live(), 0u);
    }
}

TEST(RecordPool, FreedRecordsAreHandedOutAgainAndEmptyBlocksGoBack) {
    KVE_RecordPool pool(600);
    const size_t perBlock = pool.PerBlock();
    ASSERT_GT(perBlock, 100u);
    std::vector<void*> made;
    for (size_t k = 0; k < 3 * perBlock + 7; ++k) {
        void* p = pool.Allocate();
        std::fill(At(p), At(p) + 600, char(k));  // the whole record is usable
        made.push_back(p);
    }
    EXPECT_EQ(pool.Blocks(), 4u);
    for (void* p : made) EXPECT_TRUE(pool.Holds(p));

    // A record freed in the oldest block is the next one handed out, before
    // the newest block's free room.
    void* hole = made[10];
    pool.Free(hole);
    EXPECT_EQ(pool.Allocate(), hole);

    // Emptying blocks: one empty block is kept (the oldest), the others go
    // back.
    for (size_t k = 0; k < 2 * perBlock; ++k) pool.Free(made[k]);
    EXPECT_EQ(pool.Blocks(), 3u);
    EXPECT_EQ(pool.Live(), perBlock + 7);
    // The kept block starts over from its beginning.
    void* again = pool.Allocate();
    EXPECT_EQ(again, made[0]);
    pool.Free(again);
    for (size_t k = 2 * perBlock; k < made.size(); ++k) pool.Free(made[k]);
    EXPECT_EQ(pool.Blocks(), 1u);
    EXPECT_EQ(pool.Live(), 0u);
}

// Zeroed records read all zero whether their slot is fresh, was used and
// freed (in a block still open or in the one empty block kept), or comes
// from the heap.
TEST(RecordPool, ZeroedRecordsReadZeroWhereverTheirSlotWasBefore) {
    auto allZero = [](void* p, size_t n) { return std::all_of(At(p), At(p) + n, [](char c) { return c == 0; }); };
    for (size_t size : {size_t(600), size_t(10312), KVE_RecordPool::kBlockBytes + 1}) {
        SCOPED_TRACE(size);
        KVE_RecordPool pool(size);
        std::vector<void*> made;
        for (size_t k = 0; k < pool.PerBlock() + 3 || k < 3; ++k) {
            void* p = pool.AllocateZeroed();
            ASSERT_TRUE(allZero(p, size)) << k;
            std::fill(At(p), At(p) + size, char(0x5a));
            made.push_back(p);
        }
        for (size_t k = 0; k < made.size(); k += 2) pool.Free(made[k]);
        for (size_t k = 0; k < made.size(); k += 2) {
            made[k] = pool.AllocateZeroed();
            EXPECT_TRUE(allZero(made[k], size)) << k;
            std::fill(At(made[k]), At(made[k]) + size, char(0x5a));
        }
        for (void* p : made) pool.Free(p);
        void* again = pool.AllocateZeroed(size / 2);
        EXPECT_TRUE(allZero(again, size / 2));
        pool.Free(again);
    }
}

TEST(RecordPool, MakingAndFreeingOverAndOverHoldsNoMoreBlocks) {
    KVE_RecordPool pool(256);
    std::vector<void*> kept;
    for (size_t k = 0; k < pool.PerBlock(); ++k) kept.push_back(pool.Allocate());  // the first block is full
    for (int round = 0; round < 1000; ++round) {
        void* p = pool.Allocate();
        pool.Free(p);
    }
    EXPECT_EQ(pool.Blocks(), 2u);
    for (void* p : kept) pool.Free(p);
    EXPECT_EQ(pool.Blocks(), 1u);
}

TEST(RecordPool, RecordsLargerThanABlockAndLargePiecesComeFromTheHeap) {
    KVE_RecordPool pool(KVE_RecordPool::kBlockBytes + 1);
    void* p = pool.Allocate();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(pool.Holds(p));
    EXPECT_EQ(pool.Blocks(), 0u);
    pool.Free(p);

    // Containers with the piece allocator grow past the largest pooled piece
    // and keep their elements.
    std::vector<int, KVE_PieceAllocator<int>> v;
    for (int k = 0; k < 5000; ++k) v.push_back(k);
    for (int k = 0; k < 5000; ++k) ASSERT_EQ(v[size_t(k)], k);
    v.resize(3);
    v.shrink_to_fit();
    EXPECT_EQ(v[2], 2);
}

using ObjectRecords = kvetest::ObjectListTest;

// Objects, their models, their scripts and the scripts' compiled lines and
// kept reads come from their pools and go back to them.
TEST_F(ObjectRecords, ObjectsAndTheirScriptsLiveInTheirPoolsAndGoBack) {
    struct Pool {
        const char* what;
        KVE_RecordPool& pool;
        size_t before;
    };
    std::vector<Pool> pools = {{"objects", HumanRecordPool(), 0},
                               {"models", ModelRecordPool(), 0},
                               {"scripts", ScriptRecordPool(), 0},
                               {"lines", CompiledLinePool(), 0},
                               {"reads", LineFieldsPool(), 0},
                               {"script texts", ScriptTextPool(), 0},
                               {"object extras", HumanExtraPool(), 0},
                               {"model list heads", ModelHeadsPool(), 0}};
    InitObjectList();
    for (Pool& p : pools) p.before = p.pool.Live();

    std::vector<human_being*> made;
    for (int k = 0; k < 20; ++k) {
        human_being* h = AddHuman2("robot.wtf");
        ASSERT_NE(h, nullptr) << Console();
        KVE_scripter* s = NewKVEScript("get me\raxis 1\rspin f1,f2,f3\r");
        ASSERT_NE(s, nullptr);
        s->caller = h;
        s->eventMask = 1;
        h->scripts = s;
        made.push_back(h);
    }
    // Earlier worlds' records were freed in any order; the new ones still
    // lie in the order they were made.
    for (size_t k = 1; k < made.size(); ++k) EXPECT_GT(made[k], made[k - 1]) << "objects in the order they were made";
    for (human_being* h : made) {
        EXPECT_TRUE(HumanRecordPool().Holds(h));
        EXPECT_TRUE(ModelRecordPool().Holds(h->mdl));
        EXPECT_TRUE(ScriptRecordPool().Holds(h->scripts));
        EXPECT_TRUE(ScriptTextPool().Holds(h->scripts->contents.data()));
        ASSERT_NE(h->scripts->allCompiled, nullptr);
        EXPECT_TRUE(CompiledLinePool().Holds(h->scripts->allCompiled));
        EXPECT_TRUE(LineFieldsPool().Holds(h->scripts->allCompiled->fields.get()));
    }
    for (const Pool& p : pools) EXPECT_GT(p.pool.Live(), p.before) << p.what;

    // The scripts run as before from their pooled records.
    for (int frame = 0; frame < 3; ++frame) HandleHumanScriptsForMask(1);
    EXPECT_EQ(selHuman, made.back());

    for (human_being* h : made) RemoveHuman(h);
    for (const Pool& p : pools) {
        if (&p.pool != &ModelRecordPool() && &p.pool != &ModelHeadsPool()) {
            EXPECT_EQ(p.pool.Live(), p.before) << p.what;
        }
    }
    // The parsed-model cache keeps a model (and its list heads) of its own
    // until the engine is reset.
    KVE_ResetAllState();
    EXPECT_EQ(ModelRecordPool().Live(), pools[1].before);
    EXPECT_EQ(ModelHeadsPool().Live(), pools[7].before);
}

}  // namespace
