// Fetching the records of the objects ahead of a walk of the object list.
// In a large world the records of one object lie far from the next one's
// and no cache holds them; each walk step would wait for memory several
// times. Asking for the records a few objects ahead lets those waits run
// side by side with the work on the current object. Fetching changes no
// value and never follows a pointer that the walk would not follow.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "KVE.h"

// Asks for the cache line at p, without waiting for it. The compiler takes
// a prefetch for an operation without effect and drops the calls of a
// function that only prefetches; the instruction is therefore written out.
inline void KVE_PrefetchLine(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p);
#endif
}

// Asks for the cache line of a record field.
template <class T>
inline void KVE_Prefetch(const T* p) {
    if (p) KVE_PrefetchLine(p);
}

// Asks for every cache line of bytes [from, from + size).
inline void KVE_PrefetchRange(const void* from, size_t size) {
    const char* p = static_cast<const char*>(from);
    if (!p) return;
    for (size_t k = 0; k < size; k += 64) KVE_PrefetchLine(p + k);
    if (size) KVE_PrefetchLine(p + size - 1);
}

// Runs along a list walk: before the walk works on object h, Ahead(h)
// asks for the link of the object three ahead and for what fetch(o, d)
// names of the objects d = 3, 2 and 1 ahead: the nearer the object, the
// deeper the parts it may name, since the records leading to them were
// asked for by the earlier steps.
template <class Fetch>
class KVE_ObjectWalkAhead {
public:
    explicit KVE_ObjectWalkAhead(Fetch fetch) : fetch_(fetch) {}
    void Ahead(const human_being* h) {
        const human_being* one = h ? h->next : nullptr;
        const human_being* two = one ? one->next : nullptr;
        const human_being* three = two ? two->next : nullptr;
        if (three) {
            KVE_Prefetch(&three->next);
            fetch_(three, 3);
        }
        if (two) fetch_(two, 2);
        if (one) fetch_(one, 1);
    }

private:
    Fetch fetch_;
};

// Where the records of each step of a walk of the object list lay, kept
// from one walk to the next: a frame's list is most often the last frame's
// list, so the step `at` of this walk mostly reads what step `at` of the
// last one read. A walk asks for the lines the trace lists kAhead steps on,
// further ahead than following the links could reach in time. A trace entry
// is only an address that is asked for and never read: a trace gone stale
// (objects added, removed or reordered) costs a fetch in vain, nothing else.
// The trace grows with the list and keeps its room, so that frames of a
// world that does not grow allocate nothing.
template <size_t kParts>
class KVE_WalkTrace {
public:
    static constexpr size_t kAhead = 12;
    using Parts = std::array<const void*, kParts>;

    // Asks for the lines the last walk read kAhead steps after step `at`,
    // then hands out the entry where the walk notes those of this step (the
    // walk's steps count up from 0). The walk writes its addresses straight
    // into the entry: built elsewhere and copied, the copy would read back
    // the words just written one by one, which waits for every write before
    // it to be done.
    Parts& Step(size_t at) {
        if (at + kAhead < steps_.size())
            for (const void* p : steps_[at + kAhead])
                if (p) KVE_PrefetchLine(p);
        if (at >= steps_.size()) steps_.resize(at + 1);
        return steps_[at];
    }
    // The walk took `count` steps.
    void End(size_t count) {
        if (count < steps_.size()) steps_.resize(count);
    }

private:
    std::vector<Parts> steps_;
};
