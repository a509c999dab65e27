// Records of one size taken side by side from large blocks.
//
// A world of thousands of objects touches a few fields of every object's
// records each frame. Taken one by one from the heap, an object's records
// lie among everything else it owns, so that the fields one walk reads are
// spread over far more memory pages and cache lines than they fill. A pool
// hands out the records of one type from 2 MiB blocks, in the order they
// are made: a walk over the objects reads neighbouring records through far
// fewer pages. The blocks stay on ordinary pages: asking for huge pages made
// no difference to the frame here, while zeroing them on first touch made
// making 50,000 objects two to three times slower, and far less even.
//
// Freed records are handed out again, the oldest block's first and in each
// block the lowest first, so that a world torn down and made again has its
// records in the order they are made once more, packed; a block whose
// records are all freed goes back to the system, except one kept for the
// next records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/pooled_record.h"

class KVE_RecordPool {
public:
    // Records of `recordSize` bytes. Records of a cache line or more start
    // on a cache line, so that the fields a walk reads at the start of a
    // record share its first line, and neighbouring ones start at different
    // places within a page (see StrideFor).
    explicit KVE_RecordPool(size_t recordSize);
    KVE_RecordPool(const KVE_RecordPool&) = delete;
    KVE_RecordPool& operator=(const KVE_RecordPool&) = delete;
    ~KVE_RecordPool();

    // A record's memory (contents undefined) of which `bytes` (at most the
    // record size; 0: all of it) are used; from the heap when no block can
    // be had, so that it never fails where the heap would not.
    void* Allocate(size_t bytes = 0);
    // The same, with the record's memory all zero. A slot never handed out
    // before is zero memory fresh from the system and is not written, so
    // that the parts of a big record nobody uses are never brought in.
    void* AllocateZeroed(size_t bytes = 0);
    // Gives a record back: one from Allocate of this pool (heap ones too).
    void Free(void* record);

    size_t Blocks() const { return blocks_.size(); }
    size_t Live() const;
    size_t Stride() const { return stride_; }
    size_t PerBlock() const { return perBlock_; }
    // True when p lies in a block of this pool.
    bool Holds(const void* p) const { return Find(p) != nullptr; }

    static constexpr size_t kBlockBytes = size_t(2) << 20;

private:
    struct Block {
        char* base;                    // kBlockBytes, aligned to kBlockBytes
        size_t order;                  // blocks opened earlier come first
        size_t live = 0;               // records handed out and not freed
        std::vector<uint64_t> free;    // bit per slot: 1 = free
        size_t lowest = 0;             // no free slot in the words below
        size_t untouched = 0;          // slots from here on were never handed out
    };

    Block* Find(const void* p) const;
    Block* OpenBlock();
    void Release(Block* b);
    // A free slot's record; sets *fresh when the slot was never handed out.
    void* Take(size_t bytes, bool* fresh);

    size_t stride_;
    size_t perBlock_;
    std::vector<Block*> blocks_;  // sorted by base
    Block* filling_ = nullptr;    // where records come from while it has room
    size_t opened_ = 0;           // blocks opened so far
};

// An allocator for the containers of per-object records: their elements
// lie with those of the other objects' records of the same kind.
template <class T>
struct KVE_PieceAllocator {
    using value_type = T;
    KVE_PieceAllocator() = default;
    template <class U>
    KVE_PieceAllocator(const KVE_PieceAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(KVE_PoolPiece(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { KVE_FreePiece(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const KVE_PieceAllocator<U>&) const {
        return true;
    }
};
