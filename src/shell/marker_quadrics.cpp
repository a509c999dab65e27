// The GLU quadrics that mark the selected bone and the eight lights when
// they are shown. They are made once at start-up and live until the end.
#include <GL/glu.h>

#include "shell/KVE_win_types.h"

GLUquadric* boneBall = nullptr;
GLUquadric* gLightQuadrics[kNumLightMarkers] = {};

namespace {
void DeleteMarkerQuadrics() {
    if (boneBall) gluDeleteQuadric(boneBall);
    boneBall = nullptr;
    for (GLUquadric*& q : gLightQuadrics) {
        if (q) gluDeleteQuadric(q);
        q = nullptr;
    }
}
KVE_ResetRegistration gResetMarkers(DeleteMarkerQuadrics);
}  // namespace

void CreateMarkerQuadrics() {
    // A second call (a second start in one process) keeps the quadrics made.
    if (!boneBall) boneBall = gluNewQuadric();
    for (GLUquadric*& q : gLightQuadrics)
        if (!q) q = gluNewQuadric();
}
