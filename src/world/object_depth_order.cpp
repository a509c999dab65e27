// The far-to-near ordering of the object list for blended drawing.
//
// The order is that of an insertion sort that takes the objects in list
// order and puts each before the first already placed object that is
// strictly nearer: a stable sort by falling distance. It is computed here
// with a merge sort of an array of the objects, which gives the same order
// in O(N log N); a list that is already in order (every frame in which
// nothing overtook anything) costs one pass. Distances that are not numbers
// compare false both ways, which a merge sort cannot reproduce, so such a
// list keeps the insertion sort itself.
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "KVE.h"
#include "models/KVE_Models.h"
#include "world/KVE_Objects.h"
#include "world/object_depth_order.h"
#include "world/object_model_box.h"
#include "world/object_name_index.h"
#include "world/object_prefetch.h"

namespace {

struct DepthSlot {
    float distance;
    human_being* object;
};

// Kept from frame to frame so that a steady list sorts without allocating.
struct DepthScratch {
    std::vector<DepthSlot> slots;
    std::vector<DepthSlot> merge;
};
DepthScratch gScratch;

void ResetScratch() { gScratch = DepthScratch{}; }
KVE_ResetRegistration gResetScratch(ResetScratch);

// Stable merge sort, far to near, of a[0..n) using tmp of the same size.
void MergeSortFarToNear(DepthSlot* a, DepthSlot* tmp, size_t n) {
    constexpr size_t kRun = 16;
    for (size_t lo = 0; lo < n; lo += kRun) {
        const size_t hi = lo + kRun < n ? lo + kRun : n;
        for (size_t i = lo + 1; i < hi; ++i) {
            const DepthSlot x = a[i];
            size_t j = i;
            for (; j > lo && a[j - 1].distance < x.distance; --j) a[j] = a[j - 1];
            a[j] = x;
        }
    }
    DepthSlot* from = a;
    DepthSlot* to = tmp;
    for (size_t width = kRun; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = lo + width < n ? lo + width : n;
            const size_t hi = lo + 2 * width < n ? lo + 2 * width : n;
            size_t i = lo, j = mid, k = lo;
            // Take from the right run only when it is strictly farther.
            while (i < mid && j < hi) to[k++] = (from[i].distance < from[j].distance) ? from[j++] : from[i++];
            while (i < mid) to[k++] = from[i++];
            while (j < hi) to[k++] = from[j++];
        }
        DepthSlot* t = from;
        from = to;
        to = t;
    }
    if (from != a)
        for (size_t i = 0; i < n; ++i) a[i] = from[i];
}

// The number, the distance, the box centre and the predecessor share a line
// (see KVE.h).
static_assert(offsetof(human_being, number) / 64 == (offsetof(human_being, listPrev) + sizeof(human_being*) - 1) / 64);

// Checks builds (not the release one) that the object's copy of its model's
// box centre is the centre of the box, bit for bit: a write of the box that
// does not go through SetModelWorldBox stops the checks here.
inline void CheckBoxCentre(const human_being* h) {
#ifndef NDEBUG
    if (!h->mdl) return;
    const vector_type c = ModelBoxCentre(h->mdl->newBoxMin, h->mdl->newBoxMax);
    assert(std::memcmp(&c, &h->boxCentre, sizeof c) == 0 && "a model box written past SetModelWorldBox");
#else
    (void)h;
#endif
}

}  // namespace

void OrderFarToNearInsertion(human_being* base) {
    human_being* sorted = nullptr;
    human_being* h = base->next;
    while (h) {
        human_being* next = h->next;
        human_being** link = &sorted;
        while (*link && !((*link)->tempFloat < h->tempFloat)) link = &(*link)->next;
        h->next = *link;
        *link = h;
        h = next;
    }
    base->next = sorted;
}

void OrderFarToNear(human_being* base) {
    std::vector<DepthSlot>& slots = gScratch.slots;
    slots.clear();
    bool inOrder = true;
    bool allNumbers = true;
    for (human_being* h = base->next; h; h = h->next) {
        if (std::isnan(h->tempFloat)) allNumbers = false;
        if (!slots.empty() && slots.back().distance < h->tempFloat) inOrder = false;
        slots.push_back(DepthSlot{h->tempFloat, h});
    }
    // Sized with the list, not when an order first changes, so that a steady
    // list never allocates.
    if (gScratch.merge.size() < slots.size()) gScratch.merge.resize(slots.capacity());
    if (!allNumbers) {
        OrderFarToNearInsertion(base);
        return;
    }
    if (inOrder) return;
    MergeSortFarToNear(slots.data(), gScratch.merge.data(), slots.size());
    human_being* prev = base;
    for (const DepthSlot& s : slots) {
        prev->next = s.object;
        prev = s.object;
    }
    prev->next = nullptr;
}

void SortHumansForBlending() {
    if (!baseHuman || !baseHuman->next) return;
    const vector_type eye{playerPos.x, playerPos.y + 1.0f, playerPos.z};
    // What the distance reads and writes: the object's first line (link,
    // model pointer, place and flags) and its second (box centre, number,
    // distance and the note of its predecessor); kept for the next frame's
    // pass to ask for ahead (one trace for the whole run).
    // Following the links alone, each step would wait for the record of the
    // next. The models are not read: each object keeps the centre of its
    // model's box (world/object_model_box.h).
    static KVE_WalkTrace<2> trace;
    // One walk measures every distance and, on the guess that nothing
    // overtook anything (the usual frame), numbers the objects and notes
    // their predecessors as the order leaves them. Only when the distances
    // are out of order or not all numbers is the list sorted and walked
    // again.
    bool inOrder = true;
    int number = 0;
    human_being* last = nullptr;
    human_being* before = baseHuman;
    for (human_being* h = baseHuman->next; h; h = h->next) {
        auto& parts = trace.Step(static_cast<size_t>(number));
        parts[0] = h;
        parts[1] = &h->number;
        CheckBoxCentre(h);
        const vector_type c = h->mdl ? h->boxCentre : vector_type{h->xpos, h->ypos, h->zpos};
        // HUD space has its eye at the origin.
        h->tempFloat = h->HUD ? vectorDistance(c, vector_type{0, 0, 0}) : vectorDistance(c, eye);
        // Not in order: a nearer one before a farther one, or a distance
        // that is not a number (which only the insertion sort places).
        if (std::isnan(h->tempFloat) || (before != baseHuman && before->tempFloat < h->tempFloat)) inOrder = false;
        h->number = number++;
        h->listPrev = before;
        before = h;
        last = h;
    }
    trace.End(static_cast<size_t>(number));
    // The sort's arrays sized with the list while it is steady, so that the
    // first frame in which an object overtakes another allocates nothing.
    const size_t count = static_cast<size_t>(number);
    if (gScratch.slots.capacity() < count) gScratch.slots.reserve(count);
    if (gScratch.merge.size() < gScratch.slots.capacity()) gScratch.merge.resize(gScratch.slots.capacity());
    if (!inOrder) {
        OrderFarToNear(baseHuman);
        number = 0;
        before = baseHuman;
        for (human_being* h = baseHuman->next; h; h = h->next) {
            h->number = number++;
            h->listPrev = before;
            before = h;
            last = h;
        }
    }
    ObjectIndexRelinked(baseHuman->next, last);
}
