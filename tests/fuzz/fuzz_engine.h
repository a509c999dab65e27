// The whole engine as the player starts it, for the harnesses that run
// scripts and levels: a copy of a small game (a level with a floor mesh, two
// models and a texture) as the game folder, a hidden window and silent sound.
// Each input starts from the level again with cleared registers.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "headless_player.h"

namespace kvefuzz {

inline void StartEngine() {
    static const bool started = [] {
        namespace fs = std::filesystem;
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        const fs::path game = GameFolder();
        fs::copy(fs::path(KVE_SOURCE_DIR) / "tests/e2e/world_scene/game", game,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        ResetEngine();
        if (!kvetest::StartHeadlessPlayer()) std::abort();
        return true;
    }();
    (void)started;
}

// Runs a text as a game script for a few passes of the draw and update
// tasks, as the player runs a script file.
inline void RunText(const std::string& text, int passes) {
    DisposeAllGameScripts();
    {
        std::ofstream f(GameFolder() / "Data/fuzz.txt", std::ios::binary | std::ios::trunc);
        f << text;
    }
    KVE_scripter* s = LoadScript("Data/fuzz.txt");
    if (!s) return;
    doIdle = 1;
    ExecuteKVECommandScript(s);
    for (int p = 0; p < passes; ++p) {
        doIdle = 1;
        HandleTimedTasks();
    }
}

// The state one input leaves must not reach the next: the level comes
// again and the registers are cleared.
inline void ResetWorld() {
    std::memset(&gScriptVars, 0, sizeof gScriptVars);
    RunText("level \"arena\"\r", 1);
    std::memset(&gScriptVars, 0, sizeof gScriptVars);
    RANROT_init(1);
}

}  // namespace kvefuzz
