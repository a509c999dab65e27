// Texts kept out of their records.
//
// A record that every frame reads for thousands of objects should take as
// few memory pages as it can; a name or a path of hundreds of characters
// inside it, read only when the record is made, saved or reported, would
// spread the record over twice the pages. KVE_PooledText keeps such a text
// in a room of its own, taken from one pool for each size.
#pragma once

#include <cstddef>

#include "KVE.h"
#include "world/record_pool.h"

// A text of at most Size - 1 characters that reads and writes as the
// character array it stands for, and copies as one: a copy has a room of
// its own holding the same text. The room is made (all zero: an empty
// text) when the text is first written through; a text never written reads
// empty. The record that holds it frees it.
template <size_t Size>
class KVE_PooledText {
public:
    KVE_PooledText() = default;
    KVE_PooledText(const KVE_PooledText& other) { CopyFrom(other); }
    KVE_PooledText& operator=(const KVE_PooledText& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }
    ~KVE_PooledText() { Free(); }

    operator char*() { return data(); }
    operator const char*() const { return data(); }
    char* data() {
        if (!text_) text_ = static_cast<char*>(Pool().AllocateZeroed());
        return text_;
    }
    const char* data() const { return text_ ? text_ : ""; }
    static constexpr size_t size() { return Size; }

private:
    static KVE_RecordPool& Pool() {
        static KVE_RecordPool* pool = new KVE_RecordPool(Size);
        return *pool;
    }
    void CopyFrom(const KVE_PooledText& other) {
        if (other.text_)
            KVE_CopyString(data(), other.text_, Size);
        else if (text_)
            text_[0] = '\0';
    }
    void Free() {
        if (!text_) return;
        Pool().Free(text_);
        text_ = nullptr;
    }

    char* text_ = nullptr;
};

template <size_t Size>
inline void KVE_CopyString(KVE_PooledText<Size>& dst, const char* src) {
    KVE_CopyString(dst.data(), src, Size);
}
