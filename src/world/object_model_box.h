// The world box of an object's model, and the object's copy of its centre.
//
// The far-to-near order measures each object from the centre of its model's
// world box (newBoxMin, newBoxMax). In a large world the models lie on
// pages of their own, away from their objects, and reading every model
// each frame costs a page look-up per object. The object therefore keeps
// the centre itself (boxCentre), worked out exactly as the order works it
// out, so that the order reads the objects only. Every write of a model's
// world box goes through SetModelWorldBox (or ShiftModelWorldBox), and an
// object that is given its model notes the centre with NoteObjectBoxCentre.
#pragma once

#include "KVE.h"
#include "models/KVE_Models.h"

inline vector_type ModelBoxCentre(const vector_type& mn, const vector_type& mx) {
    return vector_type{(mn.x + mx.x) * 0.5f, (mn.y + mx.y) * 0.5f, (mn.z + mx.z) * 0.5f};
}

// Notes the centre of h's model's box on h (after h is given its model).
inline void NoteObjectBoxCentre(human_being* h) {
    if (h && h->mdl) h->boxCentre = ModelBoxCentre(h->mdl->newBoxMin, h->mdl->newBoxMax);
}

// Writes the model's world box, and its centre on the object that holds
// the model. A model that its object does not hold yet (one being loaded
// for it) has its centre noted when the object is given it.
inline void SetModelWorldBox(kvnmdl* m, const vector_type& mn, const vector_type& mx) {
    m->newBoxMin = mn;
    m->newBoxMax = mx;
    human_being* h = m->parent;
    if (h && h->mdl == m) h->boxCentre = ModelBoxCentre(mn, mx);
}

// Moves the model's world box by d (the object moved by d).
inline void ShiftModelWorldBox(kvnmdl* m, const vector_type& d) {
    SetModelWorldBox(m, vector_type{m->newBoxMin.x + d.x, m->newBoxMin.y + d.y, m->newBoxMin.z + d.z},
                     vector_type{m->newBoxMax.x + d.x, m->newBoxMax.y + d.y, m->newBoxMax.z + d.z});
}
