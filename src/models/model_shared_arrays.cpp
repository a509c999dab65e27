// The block of read-only arrays that copies of one model share.
#include "models/model_shared_arrays.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "models/KVE_Models.h"
#include "models/native_reader.h"

// The header fills one cache line; the arrays follow from the next line on,
// in the order drawing reads them.
struct alignas(64) ModelSharedArrays {
    size_t users;
    size_t bytes;
    unsigned char* Data() { return reinterpret_cast<unsigned char*>(this + 1); }
    const unsigned char* Data() const { return reinterpret_cast<const unsigned char*>(this + 1); }
};

namespace {

static_assert(sizeof(ModelSharedArrays) == 64, "the arrays of a block start on a line of their own");

// Calls f(pointer field, element count) for every shareable array of the
// model, in the order posing and drawing read them; the material records
// come before the arrays they name, which are visited through the records
// the model names at that point. The counts are those the loader allocates.
template <class F>
void ForEachShareable(kvnmdl& m, F&& f) {
    const size_t nb = size_t(m.numBones) + 1;
    const size_t nv = m.numVertices, slots = nv + m.numUVFixesVertices;
    f(m.boneOrder, nb);
    f(m.boneParents, nb);
    if (m.bones)
        for (size_t b = 0; b < nb; ++b) f(m.bones[b].indices, m.bones[b].numIndices);
    f(m.va, 3 * nv + 1);
    f(m.materials, size_t(m.numMaterials));
    if (m.materials)
        for (unsigned int i = 0; i < m.numMaterials; ++i) {
            kvnmtrl& mat = m.materials[i];
            f(mat.indices, 3 * size_t(mat.numTriangles));
            f(mat.faceNormals, 3 * size_t(mat.numTriangles));
            // A textured material's texture coordinates, one pair per slot
            // (per vertex when the model has no UV fixes).
            f(mat.UVs, 2 * (m.numUVFixesVertices ? slots : nv));
        }
    f(m.vertexNormals, 3 * slots + 1);
}

template <class T>
using Element = std::remove_reference_t<decltype(*std::declval<T>())>;

// Where an array of count elements of T goes in a block that has `used`
// bytes laid out: at its type's alignment, with room for at least one
// element so that every array starts inside the block.
template <class T>
size_t PlaceFor(size_t used) {
    return (used + alignof(T) - 1) & ~(alignof(T) - 1);
}
template <class T>
size_t BytesFor(size_t count) {
    return sizeof(T) * (count ? count : 1);
}

bool Inside(const ModelSharedArrays* block, const void* p) {
    if (!block || !p) return false;
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const auto start = reinterpret_cast<std::uintptr_t>(block->Data());
    return at >= start && at - start < block->bytes;
}

ModelSharedArrays* NewBlock(size_t bytes) {
    void* raw = ::operator new(sizeof(ModelSharedArrays) + (bytes ? bytes : 1),
                               std::align_val_t{alignof(ModelSharedArrays)});
    auto* block = new (raw) ModelSharedArrays{};
    block->users = 0;
    block->bytes = bytes;
    return block;
}

void DropUser(ModelSharedArrays* block) {
    if (!block || --block->users != 0) return;
    block->~ModelSharedArrays();
    ::operator delete(block, std::align_val_t{alignof(ModelSharedArrays)});
}

// Packs the arrays the model names (its material records its own, the other
// arrays another model's) into a new block, points the model at the packed
// ones and frees its own material records.
void PackIntoNewBlock(kvnmdl* to) {
    size_t bytes = 0;
    ForEachShareable(*to, [&](auto*& p, size_t count) {
        using T = Element<decltype(p)>;
        if (p) bytes = PlaceFor<T>(bytes) + BytesFor<T>(count);
    });
    ModelSharedArrays* block = NewBlock(bytes);
    size_t used = 0;
    ForEachShareable(*to, [&](auto*& p, size_t count) {
        using T = Element<decltype(p)>;
        if (!p) return;
        used = PlaceFor<T>(used);
        unsigned char* at = block->Data() + used;
        std::memset(at, 0, BytesFor<T>(count));
        if (count) std::memcpy(at, static_cast<const void*>(p), sizeof(T) * count);
        if constexpr (std::is_same_v<T, kvnmtrl>) delete[] p;
        p = reinterpret_cast<T*>(at);
        used += BytesFor<T>(count);
    });
    block->users = 1;
    to->sharedArrays = block;
}

}  // namespace

void ShareModelArrays(const kvnmdl& from, kvnmdl* to) {
    ModelSharedArrays* block = from.sharedArrays;
    if (!block) {
        PackIntoNewBlock(to);
        return;
    }
    ForEachShareable(*to, [&](auto*& p, size_t count) {
        using T = Element<decltype(p)>;
        if constexpr (std::is_same_v<T, kvnmtrl>) {
            // Shared when from's are (the copy may name them already);
            // otherwise the copy's own by now.
            if (p != from.materials && Inside(block, from.materials)) {
                delete[] p;
                p = from.materials;
            }
        } else {
            if (p && !Inside(block, p)) p = CopyArray(p, count);
        }
    });
    ++block->users;
    to->sharedArrays = block;
}

void UnshareModelArrays(kvnmdl* mdl) {
    if (!mdl || !mdl->sharedArrays || mdl->sharedArrays->users == 1) return;
    ModelSharedArrays* block = mdl->sharedArrays;
    // The material records are made the model's own before the arrays they
    // name are.
    ForEachShareable(*mdl, [&](auto*& p, size_t count) {
        if (Inside(block, p)) p = CopyArray(p, count);
    });
    mdl->sharedArrays = nullptr;
    DropUser(block);
}

void ReleaseSharedModelArrays(kvnmdl* mdl) {
    if (!mdl || !mdl->sharedArrays) return;
    ModelSharedArrays* block = mdl->sharedArrays;
    // Shared material records are left as they are (their arrays with them).
    ForEachShareable(*mdl, [&](auto*& p, size_t) {
        if (Inside(block, p)) p = nullptr;
    });
    mdl->sharedArrays = nullptr;
    DropUser(block);
}

bool InSharedModelArrays(const kvnmdl* mdl, const void* p) { return mdl && Inside(mdl->sharedArrays, p); }
