// Command-line words shared by the tools: --help, --version, and the answer
// to an option a tool does not know, worded as the player words it.
#pragma once

#include <cstdio>
#include <cstring>
#include <vector>

namespace kve_tool {

constexpr int kExitBadUse = 2;

// Whether a command-line word is an option ("--name" or "--name=value").
// A lone "--" ends the options; it is not one itself.
inline bool IsOption(const char* arg) { return std::strncmp(arg, "--", 2) == 0 && arg[2] != '\0'; }

inline int PrintVersion(const char* tool) {
    std::printf("%s %s\n", tool, KVE_VERSION);
    return 0;
}

inline int UnknownOption(const char* tool, const char* arg) {
    // Only the option's name: "--x=1" is reported as '--x'.
    const size_t n = std::strcspn(arg, "=");
    std::fprintf(stderr, "%s: unknown option '%.*s' (try --help)\n", tool, static_cast<int>(n), arg);
    return kExitBadUse;
}

// What an option of a tool's own did: not one of them, taken, or ended the
// run with an exit status.
constexpr int kNotOwnOption = -1;
constexpr int kOptionTaken = -2;

// Reads a tool's command line: names go to files; --help and --version print
// and end the run; own(argc, argv, &i) takes an option of the tool's own
// (and its value, advancing i). "--" ends the options. Returns the exit
// status when the run ends here, else kOptionTaken.
template <class OwnOption>
int ReadCommandLine(int argc, char** argv, const char* tool, const char* usage, std::vector<const char*>* files,
                    OwnOption own) {
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!optionsEnd && std::strcmp(arg, "--") == 0) {
            optionsEnd = true;
        } else if (optionsEnd || !IsOption(arg)) {
            files->push_back(arg);
        } else if (std::strcmp(arg, "--help") == 0) {
            std::fputs(usage, stdout);
            return 0;
        } else if (std::strcmp(arg, "--version") == 0) {
            return PrintVersion(tool);
        } else {
            const int r = own(argc, argv, &i);
            if (r == kNotOwnOption) return UnknownOption(tool, arg);
            if (r != kOptionTaken) return r;
        }
    }
    return kOptionTaken;
}

}  // namespace kve_tool
