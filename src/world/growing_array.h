// An array of plain values that grows by realloc: a large one is moved to
// its new size by the system, without a copy and without touching the
// pages of the old one again, so a reader that cannot count its items up
// front pays for each page once.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <type_traits>

template <typename T>
class GrowingArray {
    static_assert(std::is_trivially_copyable<T>::value, "moved by realloc");

public:
    GrowingArray() = default;
    GrowingArray(const GrowingArray&) = delete;
    GrowingArray& operator=(const GrowingArray&) = delete;
    ~GrowingArray() { std::free(data_); }

    // False when memory runs out (the array is unchanged).
    bool Push(const T& value) {
        if (size_ == capacity_) {
            const size_t capacity = capacity_ ? capacity_ * 2 : 1024;
            void* grown = std::realloc(data_, capacity * sizeof(T));
            if (!grown) return false;
            data_ = static_cast<T*>(grown);
            capacity_ = capacity;
        }
        data_[size_++] = value;
        return true;
    }
    void Pop() { --size_; }
    // Empty, with its memory given back.
    void Release() {
        std::free(data_);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    const T* Data() const { return data_; }
    size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }

private:
    T* data_ = nullptr;
    size_t size_ = 0, capacity_ = 0;
};
