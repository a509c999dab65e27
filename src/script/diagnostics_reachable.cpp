// The scripts reachable from a game folder, found by reading the scripts
// themselves: "level" and "script" lines whose names are written out.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "script/KVE_Diagnostics.h"

namespace {
// Whether a name leaves the game folder as written: absolute, or with a
// ".." part. The player refuses those; they are not read here either.
bool LeadsOutside(const std::string& name) {
    if (name.empty() || name[0] == '/') return true;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

bool EndsWithTxt(const std::string& name) {
    return name.size() >= 4 && KVE_EqualStringIgnoreCase(name.c_str() + name.size() - 4, ".txt");
}

// The scripts a text names, in line order, as the instructions form their
// paths relative to the game folder.
std::vector<std::string> NamedScripts(const char* text) {
    std::vector<std::string> names;
    char line[kScriptLineSize];
    char cmd[kCommandWordSize];
    char parms[kLineParmsSize];
    char name[kPathSize];
    const int length = static_cast<int>(std::strlen(text));
    int pos = 0;
    while (KVE_NextScriptLine(text, length, &pos, line, sizeof line)) {
        const int skip = (line[0] == '#') + (line[0] != '\0' && line[1] == '#');
        MakeKVECommandOutOfLine(line + skip, cmd, parms);
        const bool level = KVE_EqualString(cmd, "level");
        if (!level && !KVE_EqualString(cmd, "script")) continue;
        // Names held in a register are known only when the game runs.
        if (parms[0] == '\0' || KVE_ScanQuotedName(parms, name, sizeof name, nullptr) < 1 || !name[0]) continue;
        std::string path = name;
        if (level) {
            if (path.back() != '/') path += '/';
            path += "load script.txt";
        } else if (!EndsWithTxt(path)) {
            path += ".txt";
        }
        names.push_back(path);
    }
    return names;
}
}  // namespace

std::vector<std::string> KVE_ReachableScripts(const char* gameFolder, std::vector<std::string>* missing,
                                              std::vector<std::string>* outside) {
    std::vector<std::string> found;
    std::set<std::string> seen;
    std::vector<std::string> queue{"Data/game script.txt"};
    static char text[kScriptContentsSize];
    for (size_t next = 0; next < queue.size(); ++next) {
        const std::string name = queue[next];
        if (!seen.insert(name).second) continue;
        if (LeadsOutside(name)) {
            if (outside) outside->push_back(name);
            continue;
        }
        const std::string path = std::string(gameFolder) + "/" + name;
        if (ReadScriptFile(path.c_str(), text) == 0) {
            if (missing) missing->push_back(name);
            continue;
        }
        found.push_back(name);
        // A file over the size limit is still listed; the checker reports it.
        for (const std::string& named : NamedScripts(text)) queue.push_back(named);
    }
    return found;
}
