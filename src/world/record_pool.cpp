// Blocks of records of one size (see record_pool.h).
#include "world/record_pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KVE_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define KVE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define KVE_POISON(p, n) ((void)(p), (void)(n))
#define KVE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// Records of a cache line or more take whole lines, and a number of lines
// that four does not divide: the records of a block then start at 32 or more
// different places within a page, so that the same field of neighbouring
// records falls into different sets of the caches. (With a stride of whole
// pages, the first line of every record would compete for the same few
// sets, and a walk over thousands of records would find none of them
// cached.)
size_t StrideFor(size_t size) {
    if (size == 0) size = 1;
    const size_t line = 64;
    if (size < line) {
        const size_t unit = alignof(std::max_align_t);
        return (size + unit - 1) / unit * unit;
    }
    size_t lines = (size + line - 1) / line;
    while (lines % 4 == 0) ++lines;
    return lines * line;
}

// kBlockBytes of zeroed memory aligned to kBlockBytes; null when none can
// be had.
char* MapAlignedBlock() {
    const size_t bytes = KVE_RecordPool::kBlockBytes;
    void* raw = mmap(nullptr, 2 * bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + bytes - 1) & ~uintptr_t(bytes - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t end = start + 2 * bytes;
    if (end > aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
    char* block = reinterpret_cast<char*>(aligned);
    return block;
}

}  // namespace

KVE_RecordPool::KVE_RecordPool(size_t recordSize)
    : stride_(StrideFor(recordSize)), perBlock_(kBlockBytes / StrideFor(recordSize)) {}

KVE_RecordPool::~KVE_RecordPool() {
    for (Block* b : blocks_) {
        KVE_UNPOISON(b->base, kBlockBytes);
        munmap(b->base, kBlockBytes);
        delete b;
    }
}

size_t KVE_RecordPool::Live() const {
    size_t n = 0;
    for (const Block* b : blocks_) n += b->live;
    return n;
}

KVE_RecordPool::Block* KVE_RecordPool::Find(const void* p) const {
    const char* base = reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kBlockBytes - 1));
    auto it = std::lower_bound(blocks_.begin(), blocks_.end(), base,
                               [](const Block* b, const char* at) { return b->base < at; });
    if (it == blocks_.end() || (*it)->base != base) return nullptr;
    return *it;
}

KVE_RecordPool::Block* KVE_RecordPool::OpenBlock() {
    char* base = MapAlignedBlock();
    if (!base) return nullptr;
    Block* b = new (std::nothrow) Block;
    if (!b) {
        munmap(base, kBlockBytes);
        return nullptr;
    }
    b->base = base;
    b->order = opened_++;
    b->free.assign((perBlock_ + 63) / 64, ~uint64_t(0));
    if (perBlock_ % 64) b->free.back() = (uint64_t(1) << (perBlock_ % 64)) - 1;
    KVE_POISON(base, kBlockBytes);
    blocks_.insert(std::upper_bound(blocks_.begin(), blocks_.end(), b,
                                    [](const Block* x, const Block* y) { return x->base < y->base; }),
                   b);
    return b;
}

void KVE_RecordPool::Release(Block* b) {
    blocks_.erase(std::find(blocks_.begin(), blocks_.end(), b));
    if (filling_ == b) filling_ = nullptr;
    KVE_UNPOISON(b->base, kBlockBytes);
    munmap(b->base, kBlockBytes);
    delete b;
}

void* KVE_RecordPool::Allocate(size_t bytes) {
    bool fresh = false;
    return Take(bytes, &fresh);
}

void* KVE_RecordPool::AllocateZeroed(size_t bytes) {
    const size_t used = bytes && bytes < stride_ ? bytes : stride_;
    bool fresh = false;
    void* record = Take(bytes, &fresh);
    if (!fresh) std::memset(record, 0, used);
    return record;
}

void* KVE_RecordPool::Take(size_t bytes, bool* fresh) {
    auto roomy = [this](const Block* b) { return b && b->live < perBlock_; };
    if (perBlock_ == 0) return ::operator new(stride_);
    if (!roomy(filling_)) {
        // The oldest block with room, else a new one.
        filling_ = nullptr;
        for (Block* b : blocks_)
            if (roomy(b) && (!filling_ || b->order < filling_->order)) filling_ = b;
        if (!filling_) filling_ = OpenBlock();
        if (!filling_) return ::operator new(stride_);
    }
    Block* b = filling_;
    // The lowest free slot; one exists, since the block has room.
    size_t w = b->lowest;
    while (b->free[w] == 0) ++w;
    b->lowest = w;
    const size_t slot = w * 64 + static_cast<size_t>(__builtin_ctzll(b->free[w]));
    b->free[w] &= b->free[w] - 1;
    b->live++;
    if (slot >= b->untouched) {
        *fresh = true;
        b->untouched = slot + 1;
    }
    char* record = b->base + slot * stride_;
    // Under the address checker the rest of the slot stays out of bounds.
    KVE_UNPOISON(record, bytes && bytes < stride_ ? bytes : stride_);
    return record;
}

void KVE_RecordPool::Free(void* record) {
    if (!record) return;
    Block* b = Find(record);
    if (!b) {
        ::operator delete(record);
        return;
    }
    const size_t slot = static_cast<size_t>(static_cast<char*>(record) - b->base) / stride_;
    KVE_POISON(record, stride_);
    b->free[slot / 64] |= uint64_t(1) << (slot % 64);
    if (slot / 64 < b->lowest) b->lowest = slot / 64;
    b->live--;
    if (b->live == 0) {
        // One empty block is kept, so that a record made and freed over and
        // over at a block's edge does not map a block each time; of two
        // empty blocks the younger one goes back to the system.
        for (Block* other : blocks_) {
            if (other == b || other->live != 0) continue;
            Block* younger = other->order > b->order ? other : b;
            Release(younger);
            b = younger == b ? other : b;
            break;
        }
    }
    if (!filling_ || b->order < filling_->order) filling_ = b;
}

namespace {
constexpr size_t kPieceStep = 64;
constexpr size_t kPieceClasses = 16;  // pieces of up to 1 KiB

KVE_RecordPool* PiecePool(size_t bytes) {
    if (bytes == 0 || bytes > kPieceStep * kPieceClasses) return nullptr;
    static KVE_RecordPool* pools[kPieceClasses] = {};
    const size_t k = (bytes - 1) / kPieceStep;
    if (!pools[k]) pools[k] = new KVE_RecordPool((k + 1) * kPieceStep);
    return pools[k];
}
}  // namespace

void* KVE_PoolPiece(size_t bytes) {
    if (KVE_RecordPool* pool = PiecePool(bytes)) return pool->Allocate(bytes);
    return ::operator new(bytes);
}

void KVE_FreePiece(void* piece, size_t bytes) noexcept {
    if (!piece) return;
    if (KVE_RecordPool* pool = PiecePool(bytes)) return pool->Free(piece);
    ::operator delete(piece);
}
