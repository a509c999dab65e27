// The fall step of the per-frame update: while an object (or the player) is
// falling, its fall distance since the fall began is tested as a downward
// move of its sphere; the fall ends on the first frame that move meets
// something, after a move up to just short of the contact.
#include "KVE.h"
#include "world/KVE_Collision.h"

float fall = 0.0f;
long fallStartTime = 0;
float jump = 0.0f;

namespace {
void ResetFallState() {
    fall = 0.0f;
    fallStartTime = 0;
    jump = 0.0f;
}
KVE_ResetRegistration gResetFall(ResetFallState);

// Distance fallen since startTime (ms of game time), in world units.
float FallDistance(long startTime) {
    const double t = (double(gCurrentTime) - double(startTime)) / 1000.0;
    return float(t * (t * 4.905) * 0.625);
}

// Tests the fall move of mover (null = the player); applies what is free
// through move. Returns true when the fall ends.
template <typename ApplyMove>
bool FallOnce(human_being* mover, long startTime, ApplyMove apply) {
    const vector_type move{0.0f, -FallDistance(startTime), 0.0f};
    vector_type dirToColl{0, 0, 0}, intersection{0, 0, 0}, newDirection{0, 0, 0};
    if (!StandardObjectCollision(mover, move, &dirToColl, &intersection, &newDirection)) {
        apply(move);
        return false;
    }
    const vector_type shortened{dirToColl.x / 1.01f, dirToColl.y / 1.01f, dirToColl.z / 1.01f};
    if (!StandardObjectCollision(mover, shortened, nullptr, nullptr, nullptr)) apply(shortened);
    return true;
}
}  // namespace

void ObjectFallStep(human_being* h) {
    if (!h || !(h->fall > 0.0f)) return;
    const bool ended = FallOnce(h, h->fallStartTime, [h](vector_type m) {
        h->xpos += m.x;
        h->ypos += m.y;
        h->zpos += m.z;
    });
    if (ended) h->fall = 0.0f;
}

void PlayerFallStep() {
    if (!(fall > 0.0f) || jump != 0.0f) return;
    const bool ended = FallOnce(nullptr, fallStartTime, [](vector_type m) {
        playerPos.x += m.x;
        playerPos.y += m.y;
        playerPos.z += m.z;
    });
    if (ended) fall = 0.0f;
}
