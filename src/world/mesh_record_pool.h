// Level mesh records made in bulk. An import makes hundreds of thousands of
// vertices, triangles and edges at once; taking them side by side from large
// zeroed blocks spares one allocation (and its bookkeeping) per record. The
// records are still freed one at a time, by FreeMeshRecord, which also frees
// records that were allocated on their own.
#pragma once

#include <cstddef>

// A zeroed record of the given size from the pool for that size. Null when
// memory runs out.
void* PoolMeshRecord(size_t size);
// Frees a record of the level lists: one from PoolMeshRecord (its block is
// freed with its last record) or one from malloc/calloc.
void FreeMeshRecord(void* record);
// Frees a chain of records linked through `next`.
template <typename Record>
void FreeMeshRecordChain(Record* first) {
    while (first) {
        Record* next = first->next;
        FreeMeshRecord(first);
        first = next;
    }
}
// Blocks currently held (for tests).
size_t MeshRecordBlocks();
