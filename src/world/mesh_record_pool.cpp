// Blocks of level mesh records (see mesh_record_pool.h).
#include "world/mesh_record_pool.h"

#include <cstdint>
#include <cstdlib>
#include <map>

#include "KVE.h"

namespace {
// About a megabyte per block: few blocks for a large import, and the pages a
// small import leaves untouched cost nothing.
constexpr size_t kBlockBytes = size_t(1) << 20;

struct Block {
    uintptr_t end;
    size_t live;   // records handed out and not yet freed
    bool filling;  // its pool still hands records out of it
};

struct Pool {
    size_t size = 0;
    char* next = nullptr;  // next free record of the filling block
    char* stop = nullptr;
    uintptr_t block = 0;  // start of the filling block
    Block* info = nullptr;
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

void ReleaseIfEmpty(std::map<uintptr_t, Block>::iterator it) {
    if (it->second.live == 0 && !it->second.filling) {
        std::free(reinterpret_cast<void*>(it->first));
        Blocks().erase(it);
    }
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
}  // namespace

void* PoolMeshRecord(size_t size) {
    if (size == 0) return nullptr;
    Pool& p = PoolFor(size);
    if (p.size != size) return std::calloc(1, size);
    if (p.next == p.stop) {
        CloseBlock(p);
        const size_t count = kBlockBytes / size > 0 ? kBlockBytes / size : 1;
        char* mem = static_cast<char*>(std::calloc(count, size));
        if (!mem) return nullptr;
        const uintptr_t start = reinterpret_cast<uintptr_t>(mem);
        p.info = &(Blocks()[start] = Block{start + count * size, 0, true});
        p.block = start;
        p.next = mem;
        p.stop = mem + count * size;
    }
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
