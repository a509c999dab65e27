// Shared set-up of the fuzz harnesses: a throw-away game folder as the
// working directory (the player's game folder, routePath empty), the report
// channels silenced, and the input written to a file there, so that every
// reader is driven through the same file path as in the player.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "KVE.h"
#include "script/KVE_Scripts.h"

namespace kvefuzz {

inline void Quiet(const char*) {}

// Makes /tmp/kve_fuzz_<reader>_<pid>/game the working directory (once per
// process) and returns its path. KVE_FUZZ_VERBOSE=1 shows the messages.
inline const std::filesystem::path& GameFolder() {
    static const std::filesystem::path game = [] {
        namespace fs = std::filesystem;
        const fs::path root =
            fs::temp_directory_path() / ("kve_fuzz_" + std::string(KVE_FUZZ_READER) + "_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "game");
        fs::current_path(root / "game");
        std::atexit([] {
            std::error_code ec;
            fs::current_path(fs::temp_directory_path(), ec);
        });
        return root / "game";
    }();
    return game;
}

// A clean engine for the next input, messages silenced.
inline void ResetEngine() {
    GameFolder();
    KVE_ResetAllState();
    routePath[0] = '\0';
    const bool verbose = std::getenv("KVE_FUZZ_VERBOSE") != nullptr;
    toConsole = verbose ? [](const char* t) { std::fputs(t, stderr); } : Quiet;
    toDialog = verbose ? [](const char* t) { std::fprintf(stderr, "[dialog] %s\n", t); } : Quiet;
}

// Writes the input to a file of the game folder (making its folders).
inline void WriteInput(const std::string& name, const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const fs::path p = GameFolder() / name;
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace kvefuzz
