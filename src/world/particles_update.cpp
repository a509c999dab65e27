// The per-frame particle update: gravity, movement and rotation, growth,
// animation frames, fading, the ground, death, emission by rate and the
// retirement of systems whose lifetime is over.
#include <cmath>

#include "render/KVE_Textures.h"
#include "world/KVE_Particles.h"

namespace {
void UpdateParticle(particle_system* sys, particle* p, long now) {
    const long age = now - p->spawnTime;

    // Gravity: the whole fall since birth is applied again each frame.
    const float t = age / 1000.0f;
    p->pos.y -= t * (t * 4.905f) * 0.625f * p->weight;

    const float dt = (now - p->lastMove) / 1000.0f;
    if (sys->effectType & kParticleEffectRotate)
        p->pos = RotateVectorArbitrary(p->pos, sys->pos, p->moveVector, dt * sys->effectParam2 * 90.0f);
    if (sys->effectType & (kParticleEffectTurn | kParticleEffectRandom)) {
        p->pos.x += p->moveVector.x * dt;
        p->pos.y += p->moveVector.y * dt;
        p->pos.z += p->moveVector.z * dt;
    }
    p->lastMove = now;

    if (sys->effectType & kParticleEffectGrow) {
        // A particle without a lifetime counts as at its end.
        const float lived = p->lifeSpan > 0 ? static_cast<float>(age) / p->lifeSpan : 1.0f;
        p->size = (lived * sys->effectParam2 + 1.0f) * p->startSize;
        if (!(p->size > 0.0f)) p->size = 0.0f;
    }

    if (sys->animating && sys->whichAnim >= 0 && sys->whichAnim < kNumTextureAnimations) {
        const animatedTexture& a = gTextureAnimations[sys->whichAnim];
        if (a.numFrames > 0 && a.sampleRate > 0 && age >= 0) {
            const int frame = static_cast<int>((age / a.sampleRate) % a.numFrames);
            p->theTexture = static_cast<int>(a.textures[frame < kMaxAnimationFrames ? frame : 0]);
        }
    }

    if (sys->fadeOutTime != 0 && age >= p->lifeSpan - sys->fadeOutTime) p->fading = 1;
    // On the ground the particle fades out from here.
    if (p->pos.y <= sys->ground && !p->fading) p->lifeSpan = age + sys->fadeOutTime;
}

// Moves, ages and removes the particles of one system.
void UpdateParticles(particle_system* sys, long now) {
    particle* prev = &sys->baseParticle;
    particlePtr = prev->next;
    while (particlePtr) {
        particle* p = particlePtr;
        UpdateParticle(sys, p, now);
        particlePtr = p->next;
        if (now - p->spawnTime >= p->lifeSpan) {
            prev->next = p->next;
            ReleaseParticle(p);
        } else {
            prev = p;
        }
    }
}

void EmitParticles(particle_system* sys, long now) {
    if (sys->emissionRate == 0.0f) return;
    const double due = (now - sys->lastTime) / 1000.0 / sys->emissionRate;
    if (!(due >= 1.0)) return;
    if (sys->maxParticles >= 0 && sys->numParticles >= sys->maxParticles) return;
    // A frame emits at most kMaxParticlesPerStep; what is due beyond that
    // (a tiny rate or a long pause) is dropped, not carried on.
    if (due > kMaxParticlesPerStep) {
        sys->lastTime = now;
        SpawnParticles(sys, kMaxParticlesPerStep, 0);
        return;
    }
    const int n = static_cast<int>(due);
    // The step is worked out in the rate's own float precision: a rate of
    // 0.7 s moves lastTime on by 700 ms, not by the 699 that the wider
    // product 699.99998... would be cut to.
    sys->lastTime += static_cast<long>(static_cast<float>(n) * sys->emissionRate * 1000.0f);
    SpawnParticles(sys, n, 0);
}
}  // namespace

void particle_idle() {
    const long now = static_cast<long>(gCurrentTime);
    particle_system* prev = &baseParticleSystem;
    particleSystemPtr = prev->next;
    while (particleSystemPtr) {
        particle_system* sys = particleSystemPtr;
        UpdateParticles(sys, now);
        EmitParticles(sys, now);
        particleSystemPtr = sys->next;
        if (sys->maxParticles >= 0 && now - sys->spawnTime >= sys->lifeSpan) {
            // A retired system takes its remaining particles with it.
            prev->next = sys->next;
            DisposeParticleSystem(sys);
        } else {
            prev = sys;
        }
    }
    particleSystemPtr = &baseParticleSystem;
    particlePtr = nullptr;
}
