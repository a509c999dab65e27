// Telling that a file is unchanged since it was last read, so that what was
// made from it (a parsed model, a script text) can be used again without
// reading it. A file is taken as unchanged while its size, modification and
// change times, device and inode stay the same; a file written so recently
// that another write within the same clock tick would leave those the same
// is compared byte for byte instead, until it is old enough.
#pragma once

#include <string>

struct KVE_FileStamp {
    unsigned long long device = 0, inode = 0;
    long long size = -1;
    long long modifiedNs = 0, changedNs = 0;
    bool operator==(const KVE_FileStamp&) const = default;
};

// The stamp of a regular file; false when path names none.
bool KVE_StampFile(const char* path, KVE_FileStamp* stamp);

class KVE_UnchangedFile {
public:
    // Takes the file as it is now. False when it is no regular file or
    // cannot be read.
    bool Remember(const char* path);
    // Whether the file still is what Remember saw.
    bool Unchanged(const char* path);

private:
    KVE_FileStamp stamp_;
    std::string bytes_;   // kept while the file is recent
    bool settled_ = false;  // old enough for the stamp alone to tell
};
