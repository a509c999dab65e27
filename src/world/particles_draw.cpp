// The frame's particle stage: every particle a textured quad of its size,
// facing the camera or lying in the plane the system's rotation gives.
#include <GL/gl.h>

#include "models/KVE_Models.h"
#include "shell/KVE_win_types.h"
#include "world/KVE_Particles.h"

namespace {
// The colour every particle of a system starts with.
void SystemColour(const particle_system* sys) {
    if (sys->lux) {
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glDisable(GL_LIGHTING);
    } else {
        glColor4f(tintColor.x, tintColor.y, tintColor.z, gAlpha);
        glEnable(GL_LIGHTING);
    }
}

void FadeColour(const particle_system* sys, float a) {
    if (sys->lux) {
        glColor4f(1.0f, 1.0f, 1.0f, a);
        return;
    }
    const float diffuse[4] = {1.0f, 1.0f, 1.0f, a};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glColor4f(tintColor.x, tintColor.y, tintColor.z, a);
}

void RestoreColour(const particle_system* sys) {
    if (!sys->lux) {
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
        glColor4f(tintColor.x, tintColor.y, tintColor.z, gAlpha);
    } else {
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
}

void EmitQuad(const particle* p, vector_type X, vector_type Y) {
    const float h = p->size * 0.5f;
    const vector_type P = p->pos;
    const vector_type a = {X.x + Y.x, X.y + Y.y, X.z + Y.z};  // X + Y
    const vector_type b = {X.x - Y.x, X.y - Y.y, X.z - Y.z};  // X - Y
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(P.x - h * a.x, P.y - h * a.y, P.z - h * a.z);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(P.x + h * b.x, P.y + h * b.y, P.z + h * b.z);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(P.x + h * a.x, P.y + h * a.y, P.z + h * a.z);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(P.x - h * b.x, P.y - h * b.y, P.z - h * b.z);
}

void DrawSystem(const particle_system* sys, vector_type R, vector_type U, long now) {
    vector_type X = R, Y = U;
    if (sys->particlesOnPlane) {
        const vector_type origin = {0.0f, 0.0f, 0.0f};
        const vector_type rot = sys->particleRotation;
        X = RotateVector(vector_type{1.0f, 0.0f, 0.0f}, origin, rot.x, rot.y, rot.z);
        Y = RotateVector(vector_type{0.0f, 1.0f, 0.0f}, origin, rot.x, rot.y, rot.z);
    }
    glEnable(GL_TEXTURE_2D);
    SystemColour(sys);
    if (!sys->animating) {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(sys->theTexture));
        glBegin(GL_QUADS);
    }
    for (particlePtr = sys->baseParticle.next; particlePtr; particlePtr = particlePtr->next) {
        const particle* p = particlePtr;
        if (sys->animating) {
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(p->theTexture));
            glBegin(GL_QUADS);
        }
        if (p->fading) {
            // Past the start of the fade the remaining share of the fade time;
            // earlier than that it exceeds 1 and the quad is opaque.
            float a = 1.0f;
            if (sys->fadeOutTime != 0)
                a = static_cast<float>(p->lifeSpan - (now - p->spawnTime)) / static_cast<float>(sys->fadeOutTime);
            FadeColour(sys, a);
            EmitQuad(p, X, Y);
            RestoreColour(sys);
        } else {
            EmitQuad(p, X, Y);
        }
        if (sys->animating) glEnd();
    }
    if (!sys->animating) glEnd();
}
}  // namespace

void DrawParticleSystems() {
    // Camera right and up: the first two rows of the model-view rotation.
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const vector_type R = {m[0], m[4], m[8]};
    const vector_type U = {m[1], m[5], m[9]};
    const long now = static_cast<long>(gCurrentTime);

    for (particleSystemPtr = baseParticleSystem.next; particleSystemPtr; particleSystemPtr = particleSystemPtr->next)
        DrawSystem(particleSystemPtr, R, U, now);
    particleSystemPtr = &baseParticleSystem;
    particlePtr = nullptr;
}
