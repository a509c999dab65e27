// An allocator for the query hierarchies' large arrays: blocks of a megabyte
// and more are placed on 2 MiB boundaries and the kernel is asked to back
// them with huge pages, so that the random walks of large levels' searches
// miss the address translation caches far less often. Smaller blocks come
// from the ordinary heap.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace querymem {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kHugeFrom = size_t(1) << 20;

inline void* Allocate(size_t bytes) {
    if (bytes < kHugeFrom) {
        void* p = std::aligned_alloc(64, (bytes + 63) / 64 * 64 + (bytes ? 0 : 64));
        if (!p) throw std::bad_alloc();
        return p;
    }
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(p, rounded, MADV_HUGEPAGE);  // a hint: without it the pages stay small
#endif
    return p;
}

inline void Free(void* p) noexcept { std::free(p); }

template <typename T>
struct HugePageAllocator {
    using value_type = T;
    HugePageAllocator() = default;
    template <typename U>
    HugePageAllocator(const HugePageAllocator<U>&) {}
    T* allocate(size_t n) {
        static_assert(alignof(T) <= 64, "blocks are aligned for 64 bytes at most");
        return static_cast<T*>(Allocate(n * sizeof(T)));
    }
    void deallocate(T* p, size_t) noexcept { Free(p); }
    template <typename U>
    bool operator==(const HugePageAllocator<U>&) const { return true; }
    template <typename U>
    bool operator!=(const HugePageAllocator<U>&) const { return false; }
};

}  // namespace querymem
