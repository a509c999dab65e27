// Blocks of level mesh records (see mesh_record_pool.h).
#include "world/mesh_record_pool.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>

#include "KVE.h"

namespace {
// A pool's first block is about a megabyte: the pages a small import leaves
// untouched cost nothing. Each further block is as large as what the pool
// already holds (up to kLargestBlock), so a large import makes few blocks.
constexpr size_t kFirstBlockBytes = size_t(1) << 20;
constexpr size_t kLargestBlock = size_t(64) << 20;
// Blocks of at least kMappedFrom bytes are mapped on their own, and their
// pages are brought in a megabyte at a time ahead of the records
// handed out: one call per chunk instead of a page fault per page.
constexpr size_t kMappedFrom = size_t(4) << 20;
constexpr size_t kPage = 4096;
constexpr size_t kPopulateChunk = size_t(1) << 20;

struct Pool;

struct Block {
    uintptr_t end;
    size_t live;   // records handed out and not yet freed
    bool filling;  // its pool still hands records out of it
    bool mapped;   // from MapBlock (else from calloc)
    Pool* pool;
};

struct Pool {
    size_t size = 0;
    char* next = nullptr;  // next free record of the filling block
    char* stop = nullptr;
    uintptr_t block = 0;  // start of the filling block
    Block* info = nullptr;
    size_t held = 0;  // bytes in this pool's blocks
    char* populated = nullptr;  // of a mapped block: pages below are in memory
};

// Every block by its start address, so that a record finds its block.
std::map<uintptr_t, Block>& Blocks() {
    static std::map<uintptr_t, Block> blocks;
    return blocks;
}

// One pool per record size (the three record types differ in size).
Pool& PoolFor(size_t size) {
    static Pool pools[4];
    for (Pool& p : pools) {
        if (p.size == size) return p;
        if (p.size == 0) {
            p.size = size;
            return p;
        }
    }
    return pools[3];  // not reached: three record types
}

// Zeroed memory of `bytes` (a multiple of kPage), or null.
void* MapBlock(size_t bytes) {
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void ReleaseIfEmpty(std::map<uintptr_t, Block>::iterator it) {
    Block& b = it->second;
    if (b.live != 0) return;
    if (b.filling) {
        // Every record of the block being filled is gone (the level was torn
        // down): the block goes too, rather than keep the pages those records
        // used until the rest of it is handed out.
        Pool& p = *b.pool;
        p.block = 0;
        p.info = nullptr;
        p.next = p.stop = p.populated = nullptr;
    }
    const size_t bytes = b.end - it->first;
    void* start = reinterpret_cast<void*>(it->first);
    if (b.mapped) munmap(start, (bytes + kPage - 1) & ~(kPage - 1));
    else std::free(start);
    b.pool->held -= bytes;
    Blocks().erase(it);
}

// Stops filling a pool's block (freed now if all its records are gone).
void CloseBlock(Pool& p) {
    if (!p.block) return;
    auto it = Blocks().find(p.block);
    p.block = 0;
    p.info = nullptr;
    p.next = p.stop = nullptr;
    if (it == Blocks().end()) return;
    it->second.filling = false;
    ReleaseIfEmpty(it);
}

// Starts a new block for the pool; false when memory runs out.
bool OpenBlock(Pool& p) {
    CloseBlock(p);
    size_t bytes = p.held < kFirstBlockBytes ? kFirstBlockBytes : (p.held < kLargestBlock ? p.held : kLargestBlock);
    char* mem = nullptr;
    bool mapped = false;
    if (bytes >= kMappedFrom) {
        bytes = (bytes + kPage - 1) & ~(kPage - 1);
        mem = static_cast<char*>(MapBlock(bytes));
        mapped = mem != nullptr;
    }
    size_t count = bytes / p.size > 0 ? bytes / p.size : 1;
    if (!mem) {
        count = kFirstBlockBytes / p.size > 0 ? kFirstBlockBytes / p.size : 1;
        mem = static_cast<char*>(std::calloc(count, p.size));
        if (!mem) return false;
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(mem);
    p.info = &(Blocks()[start] = Block{start + count * p.size, 0, true, mapped, &p});
    p.held += count * p.size;
    p.block = start;
    p.next = mem;
    p.stop = mem + count * p.size;
    p.populated = mapped ? mem : p.stop;
    return true;
}

// Brings the next pages of a mapped block into memory. Only advice: where
// the system does not take it, the pages come in on first use as usual.
void Populate(Pool& p) {
    char* from = p.populated;
    char* to = p.stop - from > std::ptrdiff_t(kPopulateChunk) ? from + kPopulateChunk : p.stop;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(to) + kPage - 1) & ~uintptr_t(kPage - 1);
#ifdef MADV_POPULATE_WRITE
    madvise(from, end - reinterpret_cast<uintptr_t>(from), MADV_POPULATE_WRITE);
#else
    (void)end;
#endif
    p.populated = to;
}
}  // namespace

void* PoolMeshRecord(size_t size) {
    if (size == 0) return nullptr;
    Pool& p = PoolFor(size);
    if (p.size != size) return std::calloc(1, size);
    if (p.next == p.stop && !OpenBlock(p)) return nullptr;
    if (p.next + size > p.populated) Populate(p);
    void* record = p.next;
    p.next += size;
    p.info->live++;
    return record;
}

void FreeMeshRecord(void* record) {
    if (!record) return;
    auto& blocks = Blocks();
    const uintptr_t at = reinterpret_cast<uintptr_t>(record);
    auto it = blocks.upper_bound(at);
    if (it != blocks.begin()) {
        --it;
        if (at < it->second.end) {
            if (it->second.live > 0) it->second.live--;
            ReleaseIfEmpty(it);
            return;
        }
    }
    std::free(record);
}

size_t MeshRecordBlocks() { return Blocks().size(); }
