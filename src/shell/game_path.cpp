// Confinement of the paths that scripts and game files name to the game
// folder: the longest part of the path that exists is resolved with realpath
// (following every ".." and symbolic link as the system would), the rest is
// followed by name, and the result must lie in the resolved game folder.
#include "shell/KVE_GamePath.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "KVE.h"
#include "script/KVE_Scripts.h"

namespace {

void ReportRefused(const char* path, const char* namedBy) {
    char msg[2 * kPathSize + 160];
    std::snprintf(msg, sizeof msg, "//%s: refused the path \"%s\", which leads outside the game folder.\n",
                  namedBy ? namedBy : "?", path);
    OutputToConsole(msg);
}

std::vector<std::string> SplitComponents(const char* path) {
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = path;; ++p) {
        if (*p == '/' || *p == '\0') {
            parts.push_back(part);
            part.clear();
            if (*p == '\0') break;
        } else {
            part += *p;
        }
    }
    return parts;
}

bool Inside(const std::string& resolved, const std::string& root) {
    if (root == "/") return !resolved.empty() && resolved[0] == '/';
    return resolved == root ||
           (resolved.size() > root.size() && resolved.compare(0, root.size(), root) == 0 &&
            resolved[root.size()] == '/');
}

// Whether path, taken from the folder base ("" or a path ending in '/'),
// resolves into root (the real path of the game folder).
bool Resolves(const std::string& base, const char* path, const std::string& root) {
    const std::vector<std::string> parts = SplitComponents(path);

    // The longest prefix of whole components that exists (a dangling link
    // counts as existing, so that it is caught below), and whether it holds
    // neither a link nor "." or "..": such a prefix resolves to itself below
    // the folder, and realpath need not walk it again.
    size_t existing = 0;
    std::string prefix;
    bool plain = true;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].empty()) {  // "a//b", a trailing slash, or no path at all
            existing = i + 1;
            continue;
        }
        std::string next = prefix.empty() ? parts[i] : prefix + "/" + parts[i];
        struct stat st;
        if (lstat((base + next).c_str(), &st) != 0) break;
        if (S_ISLNK(st.st_mode) || parts[i] == "." || parts[i] == "..") plain = false;
        prefix = next;
        existing = i + 1;
    }

    std::string resolved = root;
    if (!prefix.empty() && plain) {
        if (resolved != "/") resolved += '/';
        resolved += prefix;
    } else if (!prefix.empty()) {
        char real[PATH_MAX];
        if (!realpath((base + prefix).c_str(), real)) return false;  // dangling or looping link
        resolved = real;
    }
    if (!Inside(resolved, root)) return false;

    // The rest does not exist yet: follow it by name.
    for (size_t i = existing; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (resolved == root) return false;
            const size_t slash = resolved.find_last_of('/');
            resolved.resize(slash == 0 ? 1 : slash);  // "/a" goes up to "/"
        } else {
            if (resolved != "/") resolved += '/';
            resolved += part;
        }
        if (!Inside(resolved, root)) return false;
    }
    return true;
}

}  // namespace

int KVE_PathInGameFolder(const char* path, const char* namedBy) {
    if (!path) return 0;
    // The game folder is the working directory. When routePath names it
    // instead, paths formed from routePath are judged from there.
    std::string base;
    const char* rest = path;
    const size_t n = std::strlen(routePath);
    if (n > 0 && std::strncmp(path, routePath, n) == 0) {
        // "/game2/x" does not begin with the folder "/game".
        const bool whole = routePath[n - 1] == '/' || path[n] == '/' || path[n] == '\0';
        if (whole) {
            base = std::string(routePath) + (routePath[n - 1] == '/' ? "" : "/");
            rest = path + n + (path[n] == '/' ? 1 : 0);
        }
    }
    char root[PATH_MAX];
    if (rest[0] == '/' || !realpath(base.empty() ? "." : base.c_str(), root) ||
        !Resolves(base, rest, root)) {
        ReportRefused(path, namedBy);
        return 0;
    }
    return 1;
}
