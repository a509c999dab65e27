// Watching the game folder for changed files (--watch): inotify watches on
// the folder and every folder below it, read without blocking between two
// passes of the main loop. A file counts as changed when it was written and
// closed, or moved into place (as editors save); folders made later are
// watched too.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "shell/KVE_win_types.h"

namespace {
namespace fs = std::filesystem;

// A game folder with more folders than this is watched only in part.
constexpr size_t kMaxWatchedFolders = 4096;
constexpr uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE;

int gWatchFd = -1;
std::map<int, std::string> gFolders;  // watch descriptor -> folder ("" is the game folder)

void WatchFolder(const std::string& rel) {
    if (gWatchFd < 0 || gFolders.size() >= kMaxWatchedFolders) return;
    const int wd = inotify_add_watch(gWatchFd, rel.empty() ? "." : rel.c_str(), kFolderEvents | IN_ONLYDIR);
    if (wd < 0) return;
    gFolders[wd] = rel;
    // The folders below it, as far as the limit allows; links to folders
    // are not followed (they may lead out of the game folder or in a ring).
    std::error_code ec;
    for (fs::directory_iterator it(rel.empty() ? "." : rel, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            WatchFolder((rel.empty() ? "" : rel + "/") + it->path().filename().string());
    }
}

void StopWatching() {
    if (gWatchFd >= 0) close(gWatchFd);
    gWatchFd = -1;
    gFolders.clear();
}
KVE_ResetRegistration gResetWatch(StopWatching);
}  // namespace

int KVE_StartWatchingGameFolder() {
    StopWatching();
    gWatchFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (gWatchFd < 0) return 0;
    WatchFolder("");
    if (gFolders.empty()) {
        StopWatching();
        return 0;
    }
    return 1;
}

void KVE_TakeChangedFiles(void (*changed)(const char* relPath)) {
    if (gWatchFd < 0) return;
    // Several writes of one file between two passes count once, in the
    // order the files were first seen.
    std::set<std::string> seen;
    alignas(inotify_event) char buf[16384];
    for (;;) {
        const ssize_t n = read(gWatchFd, buf, sizeof buf);
        if (n <= 0) break;  // EAGAIN: nothing more waiting
        for (ssize_t off = 0; off + (ssize_t)sizeof(inotify_event) <= n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
            off += (ssize_t)sizeof(inotify_event) + ev->len;
            auto folder = gFolders.find(ev->wd);
            if (folder == gFolders.end() || ev->len == 0) continue;
            const std::string rel = (folder->second.empty() ? "" : folder->second + "/") + ev->name;
            if (ev->mask & IN_ISDIR) {
                if (ev->mask & (IN_CREATE | IN_MOVED_TO)) WatchFolder(rel);
                continue;
            }
            if (!(ev->mask & (IN_CLOSE_WRITE | IN_MOVED_TO))) continue;
            if (seen.insert(rel).second && changed) changed(rel.c_str());
        }
    }
}
