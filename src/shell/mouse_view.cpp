// The mouse: the cursor position the platform reports, the buttons of this
// and the last frame, and the mouse view that turns the camera by the
// cursor's movement and keeps the cursor away from the screen edges.
#include "script/KVE_Scripts.h"
#include "shell/KVE_win_types.h"

Point gMouseLoc = {0, 0};
int gMouseButtons[3] = {0, 0, 0};
int gOldMouseButtons[3] = {0, 0, 0};

int oldDoMouseView = 0;
int mouseViewLastX = 0, mouseViewLastY = 0;
int mouseViewSettling = 0;

namespace {
// The cursor as the platform last reported it. The window sits at the
// screen's origin, so screen and window coordinates are the same.
Point gCursor = {0, 0};

// Edge band in pixels in which the cursor is moved back to the centre.
constexpr int kMouseViewEdge = 50;
// Degrees of turn per pixel per second.
constexpr float kMouseViewSpeed = 7.0f;

void ResetMouse() {
    gMouseLoc = {0, 0};
    for (int i = 0; i < 3; ++i) gMouseButtons[i] = gOldMouseButtons[i] = 0;
    oldDoMouseView = 0;
    mouseViewLastX = mouseViewLastY = 0;
    mouseViewSettling = 0;
    gCursor = {0, 0};
}
KVE_ResetRegistration gResetMouse(ResetMouse);
}  // namespace

void KVE_PlatformMouseMove(int x, int y) { gCursor = {x, y}; }

void KVE_GetCursorPos(Point* pt) {
    if (pt) *pt = gCursor;
}

void KVE_SetCursorPos(int x, int y) {
    gCursor = {x, y};
    KVE_PlatformWarpCursor(x, y);
}

void GlobalToLocal(Point* pt) {
    // The window is placed at the screen's origin: nothing to subtract.
    (void)pt;
}

void ApplyMouseView() {
    if (doMouseView == 0) {
        if (oldDoMouseView) {
            KVE_ShowCursor(true);
            KVE_CaptureMouse(false);
        }
        return;
    }
    if (!oldDoMouseView) {
        mouseViewSettling = 1;
        KVE_ShowCursor(false);
        KVE_CaptureMouse(true);
    }
    if (mouseViewSettling) {
        if (gMouseLoc.x != mouseViewLastX || gMouseLoc.y != mouseViewLastY) mouseViewSettling = 0;
        mouseViewLastX = gMouseLoc.x;
        mouseViewLastY = gMouseLoc.y;
    }
    const float dt = (float)(gCurrentTime - gOldTime) / 1000.0f;
    viewangle = GetCorrectDegree(viewangle + (float)(gMouseLoc.x - mouseViewLastX) * dt * kMouseViewSpeed);
    updownangle = GetCorrectDegree(updownangle + (float)(gMouseLoc.y - mouseViewLastY) * dt * kMouseViewSpeed);
    if (updownangle > 90.0f) updownangle = 90.0f;
    if (updownangle < -90.0f) updownangle = -90.0f;

    if (gMouseLoc.x > screenRect.right - kMouseViewEdge || gMouseLoc.x < screenRect.left + kMouseViewEdge ||
        gMouseLoc.y > screenRect.bottom - kMouseViewEdge || gMouseLoc.y < screenRect.top + kMouseViewEdge) {
        KVE_SetCursorPos(startLoc.x, startLoc.y);
        mouseViewLastX = startLoc.x;
        mouseViewLastY = startLoc.y;
        gMouseLoc = startLoc;
        mouseViewSettling = 1;
    } else {
        mouseViewLastX = gMouseLoc.x;
        mouseViewLastY = gMouseLoc.y;
    }
}
