// The object list's index: names to objects, the last record, and the
// numbering hints of the name builder.
#include "world/object_name_index.h"

#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

constexpr size_t kLongestName = kHumanNameSize - 1;

struct NameKey {
    char text[kHumanNameSize] = {};

    NameKey() = default;
    // Callers pass texts of at most kLongestName characters.
    explicit NameKey(const char* name) {
        size_t n = std::strlen(name);
        if (n > kLongestName) n = kLongestName;
        std::memcpy(text, name, n);
        text[n] = '\0';
    }
    std::string_view View() const { return std::string_view(text); }
    bool operator==(const NameKey& o) const { return View() == o.View(); }
};

// What the index holds on one object: the name and identity number it is
// filed under.
struct Filed {
    NameKey name;
    long id = 0;
};

struct NameKeyHash {
    size_t operator()(const NameKey& k) const { return std::hash<std::string_view>()(k.View()); }
};

// The objects bearing one name: how many, and the first of them when there
// is exactly one (with several the list itself gives the first in order).
struct NameEntry {
    human_being* only = nullptr;
    unsigned count = 0;
};

class ObjectIndex {
public:
    void Reset() {
        byName_.clear();
        byObject_.clear();
        ids_.clear();
        freeFrom_.clear();
        first_ = nullptr;
        last_ = nullptr;
        watched_ = nullptr;
        inStep_ = true;
    }

    void Appended(human_being* h) {
        // h must hang right behind the record the index knows as last.
        human_being* before = last_ ? last_ : baseHuman;
        if (!inStep_ || !h || !baseHuman || before->next != h || h->next ||
            baseHuman->next != (first_ ? first_ : h)) {
            inStep_ = false;
            return;
        }
        if (!first_) first_ = h;
        last_ = h;
        NameKey key(h->name);
        byObject_[h] = Filed{key, h->ID};
        ids_.insert(h->ID);
        Enter(key, h);
        Watch(h, key);
    }

    void Removing(human_being* h, human_being* before, human_being* after) {
        auto it = byObject_.find(h);
        if (!InStep(h) || it == byObject_.end()) {
            inStep_ = false;
            return;
        }
        Leave(it->second.name, h);
        ids_.erase(ids_.find(it->second.id));
        byObject_.erase(it);
        if (watched_ == h) watched_ = nullptr;
        if (first_ == h) first_ = after;
        if (last_ == h) last_ = (before == baseHuman) ? nullptr : before;
    }

    void Renamed(human_being* h) {
        auto it = byObject_.find(h);
        if (!InStep(h) || it == byObject_.end()) {
            inStep_ = false;
            return;
        }
        NameKey key(h->name);
        Watch(h, key);
        if (key == it->second.name) return;
        Leave(it->second.name, h);
        it->second.name = key;
        Enter(key, h);
    }

    void Numbered(human_being* h) {
        auto it = byObject_.find(h);
        if (!InStep() || it == byObject_.end()) {
            inStep_ = false;
            return;
        }
        ids_.erase(ids_.find(it->second.id));
        it->second.id = h->ID;
        ids_.insert(h->ID);
    }

    bool LargestID(long* id) {
        if (!baseHuman) return false;
        if (!InStep()) Rebuild();
        if (ids_.empty()) return false;
        *id = *ids_.rbegin();
        return true;
    }

    bool Holds(const human_being* h) {
        if (!baseHuman || !h) return false;
        if (!InStep()) Rebuild();
        return byObject_.count(const_cast<human_being*>(h)) != 0;
    }

    void Relinked(human_being* first, human_being* last) {
        if (!InStep()) return;
        first_ = first;
        last_ = last;
    }

    human_being* Find(const char* name, const human_being* other) {
        if (!baseHuman || !name) return nullptr;
        // No object's name is longer than its field.
        if (std::strlen(name) > kLongestName) return NotFound();
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!InStep()) Rebuild();
            auto it = byName_.find(NameKey(name));
            if (it == byName_.end()) return NotFound();
            NameEntry& e = it->second;
            if (e.count > 1) return Walk(name, other);
            // The one bearer left of several is found once by walking.
            if (!e.only) e.only = Walk(name, nullptr);
            if (e.only && KVE_EqualString(e.only->name, name)) {
                if (e.only == other) return NotFound();
                humanPtr = e.only;
                return e.only;
            }
            // The name was changed behind the index's back.
            inStep_ = false;
        }
        return Walk(name, other);
    }

    human_being* Last() {
        if (!baseHuman) return nullptr;
        if (!InStep()) Rebuild();
        return last_ ? last_ : baseHuman;
    }

    unsigned long FirstFreeNumber(const char* base) {
        if (!InStep()) Rebuild();
        auto it = freeFrom_.find(std::string(base));
        return it == freeFrom_.end() ? 1 : it->second;
    }

    void NumberTaken(const char* base, unsigned long n) {
        if (!InStep()) return;
        unsigned long& from = freeFrom_[std::string(base)];
        if (from < n + 1) from = n + 1;
    }

private:
    // Cheap signs that the list changed without the index: another first
    // record, a last record that is no longer last, or a new name on the
    // object named last (set by hand right after it was made). The object
    // being renamed or removed is the caller's news, not a sign.
    bool InStep(const human_being* told = nullptr) const {
        if (!inStep_ || !baseHuman) return false;
        if (watched_ && watched_ != told && !KVE_EqualString(watched_->name, watchedName_.text)) return false;
        if (baseHuman->next != first_) return false;
        if (last_ ? last_->next != nullptr : first_ != nullptr) return false;
        return true;
    }

    void Rebuild() {
        Reset();
        if (!baseHuman) return;
        first_ = baseHuman->next;
        human_being* before = baseHuman;
        for (human_being* h = baseHuman->next; h; h = h->next) {
            NameKey key(h->name);
            byObject_[h] = Filed{key, h->ID};
            ids_.insert(h->ID);
            Enter(key, h);
            h->listPrev = before;
            before = h;
            last_ = h;
        }
    }

    void Watch(human_being* h, const NameKey& key) {
        watched_ = h;
        watchedName_ = key;
    }

    void Enter(const NameKey& key, human_being* h) {
        NameEntry& e = byName_[key];
        e.only = e.count == 0 ? h : nullptr;
        ++e.count;
    }

    void Leave(const NameKey& key, human_being* h) {
        auto it = byName_.find(key);
        if (it == byName_.end()) return;
        NameEntry& e = it->second;
        if (--e.count == 0) {
            byName_.erase(it);
            NameFreed(key.text);
        } else {
            // The remaining bearers are found by walking.
            e.only = nullptr;
        }
    }

    // A name that nobody bears any more may be given again by the builder:
    // every "base n" split of it lowers that base's first free number.
    void NameFreed(const char* name) {
        if (freeFrom_.empty()) return;
        const size_t len = std::strlen(name);
        if (len == kLongestName) {
            // A full-length name may come from a base that was cut to fit.
            freeFrom_.clear();
            return;
        }
        unsigned long value = 0;
        unsigned long scale = 1;
        for (size_t i = len; i > 0; --i) {
            const char c = name[i - 1];
            if (c < '0' || c > '9') break;
            if (scale > 1000000000UL) break;  // beyond any number given
            value += static_cast<unsigned long>(c - '0') * scale;
            scale *= 10;
            if (c == '0') continue;  // numbers are written without leading zeros
            auto it = freeFrom_.find(std::string(name, i - 1));
            if (it != freeFrom_.end() && it->second > value) it->second = value;
        }
    }

    human_being* NotFound() {
        humanPtr = Last();
        return nullptr;
    }

    // The list walk for names that several objects bear.
    static human_being* Walk(const char* name, const human_being* other) {
        humanPtr = baseHuman;
        for (human_being* h = baseHuman->next; h; h = h->next) {
            humanPtr = h;
            if (h != other && KVE_EqualString(h->name, name)) return h;
        }
        return nullptr;
    }

    std::unordered_map<NameKey, NameEntry, NameKeyHash> byName_;
    std::unordered_map<human_being*, Filed> byObject_;
    std::multiset<long> ids_;  // identity numbers of the listed objects
    std::unordered_map<std::string, unsigned long> freeFrom_;
    human_being* first_ = nullptr;
    human_being* last_ = nullptr;
    human_being* watched_ = nullptr;
    NameKey watchedName_;
    bool inStep_ = true;
};

// The one index, like the one object list it mirrors.
ObjectIndex gIndex;

}  // namespace

void ObjectIndexReset() { gIndex.Reset(); }
void ObjectIndexAppended(human_being* h) { gIndex.Appended(h); }
void ObjectIndexRemoving(human_being* h, human_being* before, human_being* after) {
    gIndex.Removing(h, before, after);
}
void ObjectIndexRenamed(human_being* h) { gIndex.Renamed(h); }
void ObjectIndexRelinked(human_being* first, human_being* last) { gIndex.Relinked(first, last); }
human_being* ObjectIndexFind(const char* name, const human_being* other) {
    return gIndex.Find(name, other);
}
human_being* ObjectIndexLast() { return gIndex.Last(); }
void ObjectIndexNumbered(human_being* h) { gIndex.Numbered(h); }
bool ObjectIndexLargestID(long* id) { return gIndex.LargestID(id); }
bool ObjectIndexHolds(const human_being* h) { return gIndex.Holds(h); }
unsigned long ObjectIndexFirstFreeNumber(const char* base) { return gIndex.FirstFreeNumber(base); }
void ObjectIndexNumberTaken(const char* base, unsigned long n) { gIndex.NumberTaken(base, n); }
