// Particle systems: emitters placed by the "particles" instruction, each
// owning a chain of particles that the per-frame update moves, ages, fades,
// emits and retires, and that the frame draws as textured quads.
#pragma once

#include "KVE.h"

struct particle_system;

struct particle {
    vector_type pos;         // world units
    vector_type moveVector;  // units per second; the rotation axis of effect 8
    long lifeSpan;           // ms from spawnTime
    float startSize;
    float size;              // never below 0
    int effectedByLight;
    int fading;              // 1 once inside the fade-out time
    long spawnTime;          // gCurrentTime at birth
    long lastMove;           // gCurrentTime of the last update
    particle_system* parent;
    float weight;            // gravity factor
    int theTexture;          // GL texture name
    particle* next;
};

// Effect bits of particle_system::effectType.
enum : int {
    kParticleEffectTurn = 1,     // random turn of the velocity
    kParticleEffectRandom = 2,   // random direction
    kParticleEffectGrow = 4,     // size grows (or shrinks) with age
    kParticleEffectRotate = 8,   // rotation about the emitter
};

struct particle_system {
    vector_type pos;
    vector_type moveVector;        // initial velocity of new particles
    vector_type particleRotation;  // degrees; orients on-plane quads
    particle baseParticle;         // head record: particles start at its next
    int theTexture;
    long spawnTime;
    long lifeSpan;         // ms; only used when maxParticles >= 0
    long defaultLifeSpan;  // ms given to each new particle
    long fadeOutTime;      // ms; 0 = no fading
    float emissionRate;    // seconds between emissions; 0 = none
    long lastTime;         // emission accounted up to this time
    float posToleration;
    float sizeToleration;
    float size;
    int numParticles;      // emitted so far
    int maxParticles;      // negative: unlimited and everlasting
    float ground;          // particles stop and fade at this height
    int effectType;
    float effectParam;     // strength of effects 1 and 2
    float effectParam2;    // strength of effects 4 and 8
    float defaultWeight;
    int lux;
    int animating;
    int whichAnim;         // index into gTextureAnimations, -1 for none
    int particlesOnPlane;
    particle_system* next;
};

// The system list (head record holding no data) and its shared cursors.
extern particle_system baseParticleSystem;
extern particle_system* particleSystemPtr;
extern particle* particlePtr;

// Settings that the next "particles" instruction gives its system ("partinfo").
extern int gParticlesOnPlane;
extern int gParticlesAnimated;
extern vector_type gParticlesRotation;

// Most particles one burst or one frame's emission makes; a script asking
// for more gets this many (a hostile count must not exhaust memory).
constexpr int kMaxParticlesPerStep = 100000;

// The per-frame update: moves and ages every particle, removes the dead,
// emits by rate and retires systems whose lifetime is over.
void particle_idle();

// Frees every system and its particles and empties the list (start-up, the
// level teardown and "particles clear").
void DisposeAllParticleSystems();
// The same under the name the start-up and the level teardown use.
void EmptyParticleSystemList();
// Frees one system's particles and then the record (the caller unlinks it).
void DisposeParticleSystem(particle_system* sys);

// Allocates a zeroed system appended at the end of the list; null when
// memory runs out.
particle_system* AppendParticleSystem();
// Makes `count` particles of `sys` born now, each drawing its random
// numbers from the engine's sequence, appended to the system's chain in
// order. `burst` selects the burst form of the random turn (angles in x, y,
// z order of the draws) over the emission form (the draws applied to z, y,
// x). Returns how many were made (fewer only when memory runs out).
int SpawnParticles(particle_system* sys, int count, int burst);
// A random percent: |RANROT_rand() mod 200| - 100, from -100 to 99.
int RandomPercent();
// Number of live particles of a system.
int CountParticles(const particle_system* sys);

// Particle records come from a pool, so that a steady fountain allocates
// nothing: an acquired record is all zero; a released one waits for reuse.
// The pool's memory goes when the list of systems is emptied (level
// teardown), which releases every particle first.
particle* AcquireParticle();
void ReleaseParticle(particle* p);
void EmptyParticlePool();

// The systems of the frame's particle stage (the frame sets depth writes
// off, the blending and the material around it): camera-facing or on-plane
// quads, one batch per non-animated system, animated particles binding their
// own frame, fading particles drawn with their remaining alpha.
void DrawParticleSystems();
