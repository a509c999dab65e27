// korvane-check FILE...: checks script files the way the player reads them.
// Each file is read with the player's size limit and line ends, checked, and
// then compiled, so macros defined in earlier files are known to later ones.
// The checker's messages go to standard output; the exit status is 2 when a
// file cannot be read or is too long, else 1 when any message is an ERROR,
// else 0.
#include <cstdio>
#include <cstring>

#include "script/KVE_Scripts.h"

namespace {
void ToStdout(const char* text) { std::fputs(text, stdout); }
void ToStderr(const char* text) { std::fprintf(stderr, "%s\n", text); }
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvane-check FILE...\n");
        return 2;
    }
    toConsole = ToStdout;
    toDialog = ToStderr;
    BuiltScriptCommandArrays();

    static char text[kScriptContentsSize];
    bool unreadable = false;
    bool errors = false;
    for (int i = 1; i < argc; ++i) {
        int r = ReadScriptFile(argv[i], text);
        if (r == 0) {
            std::fprintf(stderr, "korvane-check: cannot read \"%s\"\n", argv[i]);
            unreadable = true;
            continue;
        }
        if (r < 0) {
            std::fprintf(stderr, "korvane-check: \"%s\" exceeds the 8K (9192 characters) limit\n", argv[i]);
            unreadable = true;
            continue;
        }
        if (FindBugsInScript(text) > 0) errors = true;
        DisposeScript(NewKVEScript(text));
    }
    std::fflush(stdout);
    if (unreadable) return 2;
    return errors ? 1 : 0;
}
