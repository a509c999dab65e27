// The box mark of an object's model, kept together with the object's note
// of whether the mark is clear. Each model belongs to one object for its
// whole life (the object's model pointer is set once, when it is made), so
// the note on the object speaks for its model as long as every write of the
// mark goes through here.
#include "models/KVE_Models.h"
#include "world/KVE_Objects.h"

void SetObjectBoxMark(human_being* h, int on) {
    if (!h || !h->mdl) return;
    if (h->mdl->drawBoxes != on) h->mdl->drawBoxes = on;
    h->boxMarkClear = on == 0;
}
