// File stamps and the check that a file is unchanged.
#include "KVE_FileStamp.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

namespace {

// A file younger than this may still be rewritten with the same stamp: the
// file times move in clock ticks of the file system, not nanoseconds.
constexpr long long kSettledNs = 2000000000LL;

// Nanoseconds since the epoch, e.g. 3 s and 5 ns give 3000000005.
long long Ns(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; }

// A failing clock counts as not settled, so the byte comparison goes on.
bool Settled(const KVE_FileStamp& s) {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
    const long long n = Ns(now);
    return n - s.modifiedNs > kSettledNs && n - s.changedNs > kSettledNs;
}

// Reads the whole file in 16 KiB blocks; an empty file gives an empty string and true.
bool ReadBytes(const char* path, std::string* out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    out->clear();
    char block[16384];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) out->append(block, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

bool KVE_StampFile(const char* path, KVE_FileStamp* stamp) {
    struct stat st;
    if (!path || !stamp || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    stamp->device = st.st_dev;
    stamp->inode = st.st_ino;
    stamp->size = st.st_size;
    stamp->modifiedNs = Ns(st.st_mtim);
    stamp->changedNs = Ns(st.st_ctim);
    return true;
}

// If the stamp moved while the bytes were read, they may mix two versions, so the call returns
// false.
bool KVE_UnchangedFile::Remember(const char* path) {
    bytes_.clear();
    settled_ = false;
    if (!KVE_StampFile(path, &stamp_)) return false;
    settled_ = Settled(stamp_);
    if (settled_) return true;
    KVE_FileStamp after;
    return ReadBytes(path, &bytes_) && KVE_StampFile(path, &after) && after == stamp_;
}

// A stamp that differs fails without reading; once settled, the stamp alone decides.
bool KVE_UnchangedFile::Unchanged(const char* path) {
    KVE_FileStamp now;
    if (!KVE_StampFile(path, &now) || !(now == stamp_)) return false;
    if (settled_) return true;
    std::string bytes;
    if (!ReadBytes(path, &bytes) || bytes != bytes_) return false;
    // From here on no read is needed, so the kept bytes are freed.
    if (Settled(stamp_)) {
        settled_ = true;
        bytes_.clear();
        bytes_.shrink_to_fit();
    }
    return true;
}
