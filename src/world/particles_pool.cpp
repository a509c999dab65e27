// The pool of particle records. Records are allocated in blocks, each half
// as large as all blocks before it, so that a fountain whose number of live
// particles wavers around a level stops allocating soon after it starts.
// Dead particles wait in the pool, linked through their next field.
#include <memory>
#include <new>
#include <vector>

#include "world/KVE_Particles.h"

namespace {
constexpr size_t kFirstBlock = 64;

struct ParticlePool {
    std::vector<std::unique_ptr<particle[]>> blocks;
    size_t records = 0;
    particle* free = nullptr;
};
// Emptied with the list of systems (which the engine reset empties too),
// after every particle went back into it.
ParticlePool gPool;

bool Grow() {
    const size_t n = gPool.records / 2 > kFirstBlock ? gPool.records / 2 : kFirstBlock;
    std::unique_ptr<particle[]> block(new (std::nothrow) particle[n]);
    if (!block) return false;
    for (size_t i = 0; i < n; ++i) {
        block[i].next = gPool.free;
        gPool.free = &block[i];
    }
    gPool.records += n;
    gPool.blocks.push_back(std::move(block));
    return true;
}
}  // namespace

particle* AcquireParticle() {
    if (!gPool.free && !Grow()) return nullptr;
    particle* p = gPool.free;
    gPool.free = p->next;
    *p = particle{};
    return p;
}

void ReleaseParticle(particle* p) {
    if (!p) return;
    p->next = gPool.free;
    gPool.free = p;
}

void EmptyParticlePool() { gPool = ParticlePool{}; }
