// Parts of a record kept in a record of their own.
//
// The records that every frame walks for thousands of objects (the object
// and its model) should take as few memory pages as they can. What no frame
// reads is moved into a side record of its own type, taken from that type's
// pool, and reached through a KVE_SideRecord member.
#pragma once

// Owns one T. Written through, it is made (all zero) when first used; read
// from a holder that never had one, it reads all zero, as the fields of a
// new record do. It copies as the fields it stands for: a copy owns a T of
// its own with the same contents.
template <class T>
class KVE_SideRecord {
public:
    KVE_SideRecord() = default;
    KVE_SideRecord(const KVE_SideRecord& other) { CopyFrom(other); }
    KVE_SideRecord& operator=(const KVE_SideRecord& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }
    KVE_SideRecord(KVE_SideRecord&& other) noexcept : record_(other.record_) { other.record_ = nullptr; }
    KVE_SideRecord& operator=(KVE_SideRecord&& other) noexcept {
        if (this != &other) {
            delete record_;
            record_ = other.record_;
            other.record_ = nullptr;
        }
        return *this;
    }
    ~KVE_SideRecord() { delete record_; }

    T* operator->() {
        if (!record_) record_ = new T();
        return record_;
    }
    const T* operator->() const { return record_ ? record_ : &Blank(); }
    T& operator*() { return *operator->(); }
    const T& operator*() const { return *operator->(); }

private:
    static const T& Blank() {
        static const T blank{};
        return blank;
    }
    void CopyFrom(const KVE_SideRecord& other) {
        if (other.record_)
            **this = *other.record_;
        else if (record_)
            *record_ = T{};
    }

    T* record_ = nullptr;
};
