// The particle instructions: "partinfo" sets how the next systems look,
// "particles" creates a system (or clears them all).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "render/KVE_Textures.h"
#include "script/KVE_Scripts.h"
#include "script/operand_fields.h"
#include "script/instr_seconds.h"
#include "script/instr_words.h"
#include "world/KVE_Collision.h"
#include "world/KVE_Particles.h"

namespace {
// Fields 0..12 are read by CreateParticleSystem, and fields 0..4 by partinfo.
constexpr int kParticleFieldCount = 13;
constexpr int kParticleFieldSize = 256;  // longer fields are cut
constexpr int kPartinfoWordSize = 8;     // 7 characters and the terminator

// The parameter text split at commas into at most 13 fields; a field that
// begins with a double quote runs to the closing quote, commas included.
// Missing fields stay empty.
struct ParticleFields {
    char text[kParticleFieldCount][kParticleFieldSize];
};

void SplitParticleFields(const char* parms, ParticleFields* out) {
    // Every field is emptied first, so fields the text lacks read as empty text, 0 and 0.
    for (auto& t : out->text) t[0] = '\0';
    const char* s = parms;
    // Splitting stops after 13 fields or at the end of the text; anything beyond the thirteenth
    // field is dropped.
    for (int k = 0; k < kParticleFieldCount && *s; ++k) {
        size_t len = 0;
        bool quoted = false;
        // A quote toggles quoting and is kept in the field, so 5,"a,b",x gives 5, "a,b" (with
        // quotes) and x.
        while (*s && (quoted || *s != ',')) {
            if (*s == '"') quoted = !quoted;
            // Characters beyond 255 are skipped but still consumed, so the next field still starts
            // after its comma.
            if (len + 1 < sizeof out->text[k]) out->text[k][len++] = *s;
            ++s;
        }
        out->text[k][len] = '\0';
        if (*s == ',') ++s;
    }
}

double FieldNumber(const char* field) {
    const double v = std::strtod(field, nullptr);
    // Empty or non-numeric text gives 0 from strtod, and infinity or NaN also become 0.
    return std::isfinite(v) ? v : 0.0;
}

int FieldInt(const char* field) {
    // long may be wider than int, so the value is held at the int ends; "3000000000" gives
    // 2147483647.
    const long v = std::strtol(field, nullptr, 10);
    if (v > 2147483647L) return 2147483647;
    if (v < -2147483647L - 1) return -2147483647 - 1;
    return static_cast<int>(v);
}

// The thirteen fields of a line: those read when it was compiled, or the
// text split now.
class ParticleOperands {
public:
    // Stored fields come from KVE_ReadParticleFields, which uses the same split and conversions,
    // so both paths give the same values.
    explicit ParticleOperands(const char* parms) : read_(KVE_FindRead(parms, KVE_Read::kParticleFields)) {
        if (!read_) SplitParticleFields(parms, &split_);
    }
    // k must lie in 0..12; read_ being non-null means split_ is never filled.
    const char* Text(int k) const { return read_ ? read_->fields[k].s.c_str() : split_.text[k]; }
    double Number(int k) const { return read_ ? read_->fields[k].d : FieldNumber(split_.text[k]); }
    int Whole(int k) const { return read_ ? read_->fields[k].i : FieldInt(split_.text[k]); }

private:
    const KVE_FieldRead* read_;
    ParticleFields split_;
};

// The text of a quoted field between its quotes; an unquoted field whole.
void UnquoteField(const char* field, char* out, size_t size) {
    if (field[0] != '"') {
        KVE_CopyString(out, field, size);
        return;
    }
    const char* start = field + 1;
    // Without a closing quote, the rest of the field is taken; "\"smoke\"" gives smoke.
    const char* end = std::strchr(start, '"');
    const size_t len = end ? static_cast<size_t>(end - start) : std::strlen(start);
    const size_t n = len < size - 1 ? len : size - 1;
    std::memcpy(out, start, n);
    out[n] = '\0';
}

float GroundBelow(vector_type pos) {
    // The ray runs from half a unit above the point to 1000 units below.
    const vector_type from = {pos.x, pos.y + 0.5f, pos.z};
    const vector_type to = {pos.x, pos.y - 1000.0f, pos.z};
    // A hit of the level leaves its point in s1, s2, s3.
    if (StandardCollision(from, to) != 1) return -1000.0f;
    return s2;
}

void CreateParticleSystem(const ParticleOperands& f) {
    const int howMany = f.Whole(0);
    const float lifeSpan = static_cast<float>(f.Number(1));
    const float fadeOut = static_cast<float>(f.Number(2));
    const float emissionRate = static_cast<float>(f.Number(3));
    // A negative count with no emission creates nothing.
    if (howMany < 0 && emissionRate == 0.0f) return;

    particle_system* sys = AppendParticleSystem();
    if (!sys) {
        OutputToConsole("//Not enough memory for a particle system\n");
        return;
    }
    sys->lux = KVE_IsWord(f.Text(12), "true") ? 1 : 0;
    sys->spawnTime = static_cast<long>(gCurrentTime);
    // A burst lives lifeSpan plus 0.5 s: 2 s gives 2500 ms. An emitting system adds howMany times
    // the rate and cuts to whole seconds: 2 s, 10 particles and rate 0.1 give trunc(3.5) = 3, so
    // 3000 ms.
    if (emissionRate == 0.0f) {
        sys->lifeSpan = KVE_SecondsToMs(lifeSpan + 0.5f);
    } else {
        const double seconds = std::trunc(lifeSpan + 0.5 + static_cast<double>(howMany) * emissionRate);
        sys->lifeSpan = KVE_SecondsToMs(static_cast<float>(seconds));
    }
    sys->defaultLifeSpan = KVE_SecondsToMs(lifeSpan);
    // A fade that is negative or longer than the life becomes 0; life 2 s with fade 3 s gives 0.
    sys->fadeOutTime = (fadeOut > lifeSpan || fadeOut < 0.0f) ? 0 : KVE_SecondsToMs(fadeOut);
    sys->emissionRate = emissionRate;
    sys->animating = gParticlesAnimated;
    sys->particleRotation = gParticlesRotation;
    sys->particlesOnPlane = gParticlesOnPlane;
    if (gParticlesAnimated) {
        // A texture animation number 1..16; any other number shows no frames.
        const int number = f.Whole(11);
        sys->whichAnim = (number >= 1 && number <= kNumTextureAnimations) ? number - 1 : -1;
    } else {
        char name[kParticleFieldSize];
        UnquoteField(f.Text(11), name, sizeof name);
        // Otherwise field 11 names a texture, and an empty name gives texture 0.
        sys->theTexture = name[0] ? static_cast<int>(GetTextureByName(name)) : 0;
    }
    sys->posToleration = static_cast<float>(f.Number(4));
    sys->size = static_cast<float>(f.Number(5));
    sys->sizeToleration = static_cast<float>(f.Number(6));
    sys->defaultWeight = static_cast<float>(f.Number(7));
    sys->effectType = f.Whole(8);
    sys->effectParam = static_cast<float>(f.Number(9));
    sys->effectParam2 = static_cast<float>(f.Number(10));
    sys->lastTime = static_cast<long>(gCurrentTime);
    sys->numParticles = 0;
    sys->maxParticles = howMany;

    // Position comes from floats[0..2] and motion from floats[3..5].
    sys->pos = {static_cast<float>(gScriptVars.floats[0]), static_cast<float>(gScriptVars.floats[1]),
                static_cast<float>(gScriptVars.floats[2])};
    sys->moveVector = {static_cast<float>(gScriptVars.floats[3]), static_cast<float>(gScriptVars.floats[4]),
                       static_cast<float>(gScriptVars.floats[5])};
    sys->ground = GroundBelow(sys->pos);
    // Every system starts with an empty particle list.
    sys->baseParticle.next = nullptr;

    // Only bursts spawn particles at creation; emitting systems start at 0 particles. A burst
    // larger than kMaxParticlesPerStep is cut, with a console note.
    if (emissionRate == 0.0f && howMany > 0) {
        int count = howMany;
        if (count > kMaxParticlesPerStep) {
            char msg[96];
            std::snprintf(msg, sizeof msg, "//Particle burst of %d cut to %d particles\n", howMany,
                          kMaxParticlesPerStep);
            OutputToConsole(msg);
            count = kMaxParticlesPerStep;
        }
        SpawnParticles(sys, count, 1);
    }
}
}  // namespace

void kveinstr_particles(char* parms, char* buffer) {
    (void)buffer;
    if (!parms) return;
    // "clear" disposes every system; any other text creates one.
    if (KVE_IsWord(parms, "clear")) {
        DisposeAllParticleSystems();
        return;
    }
    CreateParticleSystem(ParticleOperands(parms));
}

void kveinstr_partinfo(char* parms, char* buffer) {
    (void)buffer;
    if (!parms || !parms[0]) {
        // Empty partinfo reads bools[0..1] and floats[0..2].
        gParticlesAnimated = gScriptVars.bools[0] ? 1 : 0;
        gParticlesOnPlane = gScriptVars.bools[1] ? 1 : 0;
        gParticlesRotation = {static_cast<float>(gScriptVars.floats[0]), static_cast<float>(gScriptVars.floats[1]),
                              static_cast<float>(gScriptVars.floats[2])};
        return;
    }
    const ParticleOperands f(parms);
    // Each word is read into a buffer of 8 characters: longer words are cut.
    char animated[kPartinfoWordSize];
    char onPlane[kPartinfoWordSize];
    KVE_CopyString(animated, f.Text(0));
    KVE_CopyString(onPlane, f.Text(1));
    const float x = static_cast<float>(f.Number(2));
    const float y = static_cast<float>(f.Number(3));
    const float z = static_cast<float>(f.Number(4));
    // Any word other than "true" turns the option off.
    gParticlesAnimated = KVE_IsWord(animated, "true") ? 1 : 0;
    gParticlesOnPlane = KVE_IsWord(onPlane, "true") ? 1 : 0;
    gParticlesRotation = {x, y, z};
}

void KVE_ReadParticleFields(const char* parms, KVE_FieldRead* out) {
    ParticleFields split;
    SplitParticleFields(parms, &split);
    // Every field is stored as text, number and int of kind 's', sized to 13 so that
    // ParticleOperands can index 0..12.
    out->count = kParticleFieldCount;
    out->fields.resize(kParticleFieldCount);
    for (int k = 0; k < kParticleFieldCount; ++k) {
        KVE_Field& f = out->fields[k];
        f.kind = 's';
        f.s = split.text[k];
        f.d = FieldNumber(split.text[k]);
        f.i = FieldInt(split.text[k]);
    }
}
