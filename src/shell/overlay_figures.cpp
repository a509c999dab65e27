// The figures the author's overlay shows, taken from the running engine.
#include "render/KVE_Overlay.h"
#include "script/KVE_Scripts.h"
#include "shell/KVE_win_types.h"

void KVE_DrawOverlayIfShown() {
    if (!gShowOverlay) return;
    KVE_OverlayFigures f{};
    f.fps = fps;
    f.frameMs = gCurrentTime - gOldTime;
    if (baseHuman)
        for (human_being* h = baseHuman->next; h; h = h->next) ++f.objects;
    f.triangles = gTrigsDrawn;
    KVE_DrawOverlay(f, screenRect.right - screenRect.left, screenRect.bottom - screenRect.top);
}
