// Records whose memory comes from a pool of their own (record_pool.h): the
// class-level operator new and delete of such a record type.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

class KVE_RecordPool;

// Small pieces of memory (arrays that belong to per-object records) from
// pools by size, in steps of a cache line; larger ones from the heap.
void* KVE_PoolPiece(std::size_t bytes);
// Gives back a piece of `bytes` bytes from KVE_PoolPiece.
void KVE_FreePiece(void* piece, std::size_t bytes) noexcept;

// Declares class-level allocation of a record type through its pool (the
// type's operator new and delete are defined with KVE_POOLED_RECORD_DEFINE).
#define KVE_POOLED_RECORD                                  \
    static void* operator new(std::size_t size);           \
    static void operator delete(void* p, std::size_t size) noexcept

// Arrays of a record type taken as pieces: an array of an object's record
// lies with the same arrays of the other objects.
#define KVE_POOLED_ARRAYS                                                              \
    static void* operator new[](std::size_t size) { return KVE_PoolPiece(size); }      \
    static void operator delete[](void* p, std::size_t size) noexcept { KVE_FreePiece(p, size); }

// Defines them: records of exactly the type's size come from the pool that
// PoolFunction gives, kept for the whole run; anything else (a derived
// record) from the heap.
#define KVE_POOLED_RECORD_DEFINE(Type, PoolFunction) KVE_POOLED_RECORD_DEFINE_BY(Type, PoolFunction, Allocate, false)

// The same for a record made with a plain `new Type` (no value
// initialisation, which would write every byte): the memory it is made in
// reads all zero, as `new Type()` would leave it, but the pool writes only
// what was used before, so that the pages of the record that nobody uses
// are not brought in. Only for types whose default initialisation writes
// nothing.
#define KVE_POOLED_ZEROED_RECORD_DEFINE(Type, PoolFunction)         \
    static_assert(std::is_trivially_default_constructible_v<Type>); \
    KVE_POOLED_RECORD_DEFINE_BY(Type, PoolFunction, AllocateZeroed, true)

#define KVE_POOLED_RECORD_DEFINE_BY(Type, PoolFunction, Take, zeroed)       \
    KVE_RecordPool& PoolFunction() {                                         \
        static KVE_RecordPool* pool = new KVE_RecordPool(sizeof(Type));      \
        return *pool;                                                        \
    }                                                                        \
    void* Type::operator new(std::size_t size) {                             \
        if (size != sizeof(Type)) return KVE_HeapRecord(size, zeroed);       \
        return PoolFunction().Take(size);                                    \
    }                                                                        \
    void Type::operator delete(void* p, std::size_t size) noexcept {        \
        if (!p) return;                                                      \
        if (size != sizeof(Type)) return ::operator delete(p);               \
        PoolFunction().Free(p);                                              \
    }

// A record of `size` bytes from the heap, all zero when `zeroed`.
inline void* KVE_HeapRecord(std::size_t size, bool zeroed) {
    void* p = ::operator new(size);
    if (zeroed) std::memset(p, 0, size);
    return p;
}

// The pools of the per-object records (object_records_memory.cpp).
KVE_RecordPool& HumanRecordPool();
KVE_RecordPool& HumanExtraPool();
KVE_RecordPool& ModelRecordPool();
KVE_RecordPool& ModelHeadsPool();
KVE_RecordPool& ScriptRecordPool();
KVE_RecordPool& CompiledLinePool();
KVE_RecordPool& LineFieldsPool();
KVE_RecordPool& ScriptTextPool();
KVE_RecordPool& ScriptSignaturePool();
