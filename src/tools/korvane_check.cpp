// korvane-check [--game DIR] FILE...: checks script files the way the player
// reads them. Each file is read with the player's size limit and line ends,
// checked, and then compiled, so macros defined in earlier files are known to
// later ones. The checker's messages go to standard output, with the operand
// notes ("// NOTE l.N: WORD: what is wrong") among them in line order; with
// several files, each file that has any findings gets a header line
// "// FILE" before them. The exit status is 2 when a file cannot be read or
// is too long, else 1 when any message is an ERROR, else 0; notes never
// change it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "script/KVE_Diagnostics.h"
#include "script/KVE_Scripts.h"
#include "tools/tool_options.h"

namespace {
const char kTool[] = "korvane-check";

const char kUsage[] =
    "Usage: korvane-check [options] FILE...\n"
    "       korvane-check --game DIR\n"
    "Checks Korvane script files without running them: block words outside\n"
    "their block, unmatched block counts, unknown command words (ERROR and\n"
    "WARNING lines, as the player reports them), and instruction parameters\n"
    "that fit none of the instruction's forms (NOTE lines). Macros defined in a\n"
    "file are known to the files after it.\n"
    "\n"
    "Options:\n"
    "  --game DIR    check every script reachable from the game folder DIR: the\n"
    "                game script, the load scripts of the levels it enters and\n"
    "                the scripts named by \"script\" lines with a written-out\n"
    "                name; each file is named relative to DIR\n"
    "  --help        show this text\n"
    "  --version     show the version\n"
    "\n"
    "With several files, the findings of each file follow a line \"// FILE\".\n"
    "Exit status: 0 when no ERROR was found, 1 when one was, 2 when a file\n"
    "cannot be read or is too long, or for a bad option.\n";

void ToStdout(const char* text) { std::fputs(text, stdout); }
void ToStderr(const char* text) { std::fprintf(stderr, "%s\n", text); }

// One file to check: the path it is read from and the name it is shown as.
struct Source {
    std::string path;
    std::string shown;
};

// The findings of one text as korvane-check prints them. Returns the number
// of ERROR lines.
int Findings(const char* text, std::string* out) {
    return KVE_ScriptFindings(text, [&](const KVE_CheckFinding* f, const KVE_OperandNote* n) {
        if (f) {
            *out += f->message;
        } else {
            *out += "// NOTE l." + std::to_string(n->line) + ": " + n->word + ": " + n->what + "\n";
        }
    });
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<const char*> files;
    std::vector<std::string> games;
    const int ended = kve_tool::ReadCommandLine(argc, argv, kTool, kUsage, &files, [&](int n, char** args, int* i) {
        const char* arg = args[*i];
        if (std::strcmp(arg, "--game") != 0 && std::strncmp(arg, "--game=", 7) != 0) return kve_tool::kNotOwnOption;
        const char* dir = arg[6] == '=' ? arg + 7 : (*i + 1 < n ? args[++*i] : nullptr);
        if (!dir || !dir[0]) {
            std::fprintf(stderr, "%s: option '--game' needs a value (try --help)\n", kTool);
            return kve_tool::kExitBadUse;
        }
        games.push_back(dir);
        return kve_tool::kOptionTaken;
    });
    if (ended != kve_tool::kOptionTaken) return ended;
    std::vector<Source> sources;
    for (const char* file : files) sources.push_back({file, file});
    if (sources.empty() && games.empty()) {
        std::fprintf(stderr, "usage: korvane-check FILE... (try --help)\n");
        return kve_tool::kExitBadUse;
    }
    toConsole = ToStdout;
    toDialog = ToStderr;
    BuiltScriptCommandArrays();

    bool unreadable = false;
    for (const std::string& dir : games) {
        std::vector<std::string> missing, outside;
        for (const std::string& name : KVE_ReachableScripts(dir.c_str(), &missing, &outside))
            sources.push_back({dir + "/" + name, name});
        for (const std::string& name : missing) {
            std::fprintf(stderr, "%s: %s: cannot read \"%s\"\n", kTool, dir.c_str(), name.c_str());
            unreadable = true;
        }
        for (const std::string& name : outside) {
            std::fprintf(stderr, "%s: %s: \"%s\" leads outside the game folder\n", kTool, dir.c_str(),
                         name.c_str());
            unreadable = true;
        }
    }

    static char text[kScriptContentsSize];
    const bool headers = sources.size() > 1;
    bool errors = false;
    for (const Source& src : sources) {
        int r = ReadScriptFile(src.path.c_str(), text);
        if (r == 0) {
            std::fprintf(stderr, "%s: cannot read \"%s\"\n", kTool, src.shown.c_str());
            unreadable = true;
            continue;
        }
        if (r < 0) {
            std::fprintf(stderr, "%s: \"%s\" exceeds the 8K (9192 characters) limit\n", kTool, src.shown.c_str());
            unreadable = true;
            continue;
        }
        std::string out;
        if (Findings(text, &out) > 0) errors = true;
        if (!out.empty()) {
            if (headers) std::printf("// %s\n", src.shown.c_str());
            std::fputs(out.c_str(), stdout);
        }
        DisposeScript(NewKVEScript(text));
    }
    std::fflush(stdout);
    if (unreadable) return kve_tool::kExitBadUse;
    return errors ? 1 : 0;
}
