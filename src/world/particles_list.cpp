// The particle-system list: its head, cursors and creation settings, making
// systems and particles, and freeing them.
#include <cstdlib>
#include <new>

#include "render/KVE_Textures.h"
#include "script/KVE_Scripts.h"
#include "world/KVE_Particles.h"

particle_system baseParticleSystem{};
particle_system* particleSystemPtr = &baseParticleSystem;
particle* particlePtr = nullptr;
int gParticlesOnPlane = 0;
int gParticlesAnimated = 0;
vector_type gParticlesRotation = {0.0f, 0.0f, 0.0f};

namespace {
void ResetParticles() {
    DisposeAllParticleSystems();
    gParticlesOnPlane = 0;
    gParticlesAnimated = 0;
    gParticlesRotation = {0.0f, 0.0f, 0.0f};
}
KVE_ResetRegistration gResetParticles(ResetParticles);

// The first frame of a system's texture animation, 0 when it has none.
int FirstAnimationFrame(const particle_system* sys) {
    if (sys->whichAnim < 0 || sys->whichAnim >= kNumTextureAnimations) return 0;
    const animatedTexture& a = gTextureAnimations[sys->whichAnim];
    return static_cast<int>(a.textures[0]);
}

// The velocity turned by up to effectParam degrees about each axis.
vector_type TurnVelocity(const particle_system* sys, vector_type v, int burst) {
    const int r1 = RandomPercent();
    const int r2 = RandomPercent();
    const int r3 = RandomPercent();
    const float k = sys->effectParam / 100.0f;
    const vector_type origin = {0.0f, 0.0f, 0.0f};
    if (burst) return RotateVector(v, origin, r1 * k, r2 * k, r3 * k);
    // Emission draws x, y, z and hands them to the rotation as z, y, x.
    return RotateVector(v, origin, r3 * k, r2 * k, r1 * k);
}

// A random direction of length effectParam.
vector_type RandomDirection(const particle_system* sys) {
    vector_type v;
    v.x = RandomPercent() / 100.0f;
    v.y = RandomPercent() / 100.0f;
    v.z = RandomPercent() / 100.0f;
    Normalize(&v);
    v.x *= sys->effectParam;
    v.y *= sys->effectParam;
    v.z *= sys->effectParam;
    return v;
}
}  // namespace

int RandomPercent() {
    // The remainder keeps the sign of the dividend; its magnitude is below 200.
    const int rem = RANROT_rand() % 200;
    return (rem < 0 ? -rem : rem) - 100;
}

void EmptyParticleSystemList() { DisposeAllParticleSystems(); }

void DisposeParticleSystem(particle_system* sys) {
    if (!sys) return;
    particle* p = sys->baseParticle.next;
    while (p) {
        particle* next = p->next;
        ReleaseParticle(p);
        p = next;
    }
    sys->baseParticle.next = nullptr;
    delete sys;
}

void DisposeAllParticleSystems() {
    particle_system* sys = baseParticleSystem.next;
    while (sys) {
        particle_system* next = sys->next;
        DisposeParticleSystem(sys);
        sys = next;
    }
    baseParticleSystem.next = nullptr;
    particleSystemPtr = &baseParticleSystem;
    particlePtr = nullptr;
    EmptyParticlePool();
}

particle_system* AppendParticleSystem() {
    auto* sys = new (std::nothrow) particle_system{};
    if (!sys) return nullptr;
    sys->whichAnim = -1;
    particle_system* last = &baseParticleSystem;
    while (last->next) last = last->next;
    last->next = sys;
    return sys;
}

int CountParticles(const particle_system* sys) {
    int n = 0;
    for (const particle* p = sys->baseParticle.next; p; p = p->next) ++n;
    return n;
}

namespace {
// One particle born now, not yet linked.
particle* MakeParticle(particle_system* sys, int burst) {
    particle* p = AcquireParticle();
    if (!p) return nullptr;
    const long now = static_cast<long>(gCurrentTime);
    p->parent = sys;
    if (sys->animating) p->theTexture = FirstAnimationFrame(sys);
    p->spawnTime = now;
    p->lastMove = now;
    // Burst and emitted particles alike live the script's lifetime in whole
    // milliseconds. Cutting a burst's lifetime to whole seconds first would
    // make every burst under a second die on its first update, unseen.
    p->lifeSpan = sys->defaultLifeSpan;
    p->weight = sys->defaultWeight;
    p->moveVector = sys->moveVector;
    p->fading = 0;

    // The random numbers are drawn in this order: size, the turn (effect
    // 1), the direction (effect 2), then x, y and z of the position.
    float size = (sys->size + RandomPercent() / 100.0f * sys->sizeToleration) * 0.5f;
    if (size < 0.0f) size = 0.0f;
    p->size = size;
    p->startSize = size;
    sys->numParticles++;
    if (sys->effectType & kParticleEffectTurn) p->moveVector = TurnVelocity(sys, p->moveVector, burst);
    if (sys->effectType & kParticleEffectRandom) p->moveVector = RandomDirection(sys);
    p->pos.x = sys->pos.x + RandomPercent() / 100.0f * sys->posToleration;
    p->pos.y = sys->pos.y + RandomPercent() / 100.0f * sys->posToleration;
    p->pos.z = sys->pos.z + RandomPercent() / 100.0f * sys->posToleration;
    return p;
}
}  // namespace

int SpawnParticles(particle_system* sys, int count, int burst) {
    particle* last = &sys->baseParticle;
    while (last->next) last = last->next;
    int made = 0;
    for (; made < count; ++made) {
        particle* p = MakeParticle(sys, burst);
        if (!p) break;
        last->next = p;
        last = p;
    }
    return made;
}
