// The player from start to end: options, the game folder, the report
// channels, the clock and the two timed tasks, sound, the window, the
// engine's initial state, the model precache, the random seed, the game
// script's first pass, the main loop, and the shutdown.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>

#include "models/KVE_ModelCache.h"
#include "render/KVE_Overlay.h"
#include "render/KVE_Screenshot.h"
#include "script/KVE_Diagnostics.h"
#include "script/KVE_Scripts.h"
#include "shell/KVE_win_types.h"
#include "sound/KVE_Sound.h"

long gPassCount = 0;

namespace {
void ResetPassCount() { gPassCount = 0; }
KVE_ResetRegistration gResetPassCount(ResetPassCount);

constexpr int kExitOk = 0;
constexpr int kExitNoStart = 1;
constexpr int kExitBadOptions = 2;

void InstallStartTasks() {
    timed_task* draw = new timed_task{};
    InstallTimedTask(draw, DrawGLScene, 1, 40);
    AppendTimedTask(draw);
    timed_task* update = new timed_task{};
    InstallTimedTask(update, GameLoop, 2, 20);
    AppendTimedTask(update);
}

// The screen the game sees: the size given, or the headless default, or the
// whole display.
void ChooseScreen(const KVE_PlayerOptions& opt) {
    int w = opt.width, h = opt.height;
    if (w <= 0 || h <= 0 || (!opt.windowed && !opt.headless)) {
        int sw = 0, sh = 0;
        KVE_PlatformScreenSize(&sw, &sh);
        if (sw > 0 && sh > 0 && (!opt.windowed || w <= 0 || h <= 0)) {
            w = sw;
            h = sh;
        }
    }
    if (w <= 0 || h <= 0) {
        w = 640;
        h = 480;
    }
    screenRect = {0, 0, w, h};
    startLoc = {w / 2, h / 2};
}

void DiagnosticToStderr(const char* text) { std::fprintf(stderr, "%s\n", text); }

void Shutdown() {
    KVE_SoundShutdown();
    KVE_StopGamepads();
    KillGLWindow();
    KVE_PlatformQuit();
    std::fflush(stdout);
}
}  // namespace

void KVE_ChooseWindowTitle(const char* given, const char* folder, char* out, size_t size) {
    if (given && given[0]) {
        KVE_CopyString(out, given, size);
        return;
    }
    char path[kPathSize];
    KVE_CopyString(path, folder ? folder : "", sizeof path);
    size_t n = std::strlen(path);
    while (n > 1 && path[n - 1] == '/') path[--n] = '\0';
    const char* slash = std::strrchr(path, '/');
    const char* base = slash ? slash + 1 : path;
    KVE_CopyString(out, *base && std::strcmp(base, "/") != 0 ? base : "Korvane", size);
}

int KVE_PlayerMain(int argc, char** argv) {
    KVE_PlayerOptions opt;
    char err[kPathSize + 256];
    if (!KVE_ParseOptions(argc, argv, &opt, err, sizeof err)) {
        std::fprintf(stderr, "korvane-player: %s (try --help)\n", err);
        return kExitBadOptions;
    }
    if (opt.help) {
        std::fputs(KVE_UsageText(), stdout);
        return kExitOk;
    }
    if (opt.version) {
        std::printf("korvane-player %s\n", KVE_VERSION);
        return kExitOk;
    }
    if (opt.input[0] && !KVE_LoadInputReplay(opt.input, err, sizeof err)) {
        std::fprintf(stderr, "korvane-player: %s\n", err);
        return kExitBadOptions;
    }
    for (const char* out : {opt.screenshot, opt.soundOut}) {
        if (!out[0]) continue;
        // Only checks that the file can be made: a file made here is removed
        // again, so a game that does not start leaves no empty output behind.
        const bool existed = access(out, F_OK) == 0;
        FILE* f = std::fopen(out, "ab");
        if (!f) {
            std::fprintf(stderr, "korvane-player: cannot write '%s': %s\n", out, std::strerror(errno));
            return kExitBadOptions;
        }
        std::fclose(f);
        if (!existed) std::remove(out);
    }
    if (opt.gameFolder[0] && chdir(opt.gameFolder) != 0) {
        std::fprintf(stderr, "korvane-player: cannot enter game folder '%s': %s\n", opt.gameFolder,
                     std::strerror(errno));
        return kExitBadOptions;
    }

    // 1. Report channels (headless: dialog messages on standard error from
    // the first one on).
    gHeadless = opt.headless;
    toDialog = MyOutputToDialog;
    toConsole = MyOutputToConsole;
    toDiagnostics = opt.quiet ? nullptr : DiagnosticToStderr;
    // A running game's output shows at once, also through a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // 2. Paths, tint and clock.
    gFixedStepMs = opt.fixedStepMs;
    init();
    // 3. The two timed tasks: draw, then update.
    InstallStartTasks();
    // 4. Sound.
    KVE_SoundInit(opt.soundOut[0]  ? KVE_SoundOutput::Capture
                  : opt.headless   ? KVE_SoundOutput::Silent
                                   : KVE_SoundOutput::Device,
                  opt.soundOut);
    // 5. The screen.
    const bool videoOk = KVE_PlatformInit(opt.headless) != 0;
    ChooseScreen(opt);
    // 6. The window and its rendering context.
    char title[256];
    char cwd[kPathSize];
    KVE_ChooseWindowTitle(opt.title, getcwd(cwd, sizeof cwd) ? cwd : "", title, sizeof title);
    if (!videoOk || !CreateGLWindow(title, screenRect.right, screenRect.bottom, 16,
                                    !opt.windowed && !opt.headless)) {
        OutputToDialog("Something went wrong at initialization of OpenGL. Will quit now.");
        Shutdown();
        return kExitNoStart;
    }
    // Presenting and pacing: a window waits for the display's refresh unless
    // told otherwise, and a fixed-step clock runs in real time there.
    KVE_SetVSync(!opt.headless && opt.vsync != 0);
    KVE_SetFramePacing(opt.headless || opt.fast ? 0 : opt.fixedStepMs, opt.headless ? 0 : opt.maxFps);
    // 7. The engine's initial state.
    KVE_Init();
    // 8. Projection for the whole screen.
    ReSizeGLScene(screenRect, 0);
    // 9. Play mode, no mouse view, cursor shown.
    editMode = 4;
    doMouseView = 0;
    KVE_ShowCursor(true);
    // 10. Model precache.
    ImportAllRoverudeModels();
    // 11. Random sequence.
    RANROT_init(opt.haveSeed ? opt.seed : (unsigned int)std::time(nullptr));
    // 12. The game script, and its first pass before the first frame.
    int status = kExitOk;
    char path[kPathSize + 64];
    std::snprintf(path, sizeof path, "%sData/game script.txt", routePath);
    KVE_scripter* game = LoadScript(path);
    if (!game && access(path, R_OK) != 0)
        KVE_Diagnose(path, 0, ("cannot read the game script: " + std::string(std::strerror(errno))).c_str());
    if (!game) {
        OutputToDialog("Failed to initialize the game.");
        doIdle = 0;
        status = kExitNoStart;
    } else {
        ExecuteKVECommandScript(game);
    }
    // Authoring: a key for screenshots, and changed scripts and textures
    // picked up between passes.
    KVE_SetScreenshotKey(opt.screenshotKey);
    gShowOverlay = opt.overlay;
    // Gamepads, with the game's own mapping when it has one.
    KVE_StartGamepads();
    std::snprintf(path, sizeof path, "%scontrols", routePath);
    KVE_LoadGamepadControls(path);
    if (opt.watch && !KVE_StartWatchingGameFolder())
        OutputToConsole("// The game folder cannot be watched: --watch is off.\n");
    // 13. The main loop.
    if (opt.frames == 0) doIdle = 0;
    while (doIdle) {
        ++gPassCount;
        KVE_ApplyInputReplay(gPassCount);
        HandleTimedTasks();
        KVE_SaveWantedScreenshot();
        KVE_PumpEvents();
        if (opt.watch) KVE_TakeChangedFiles(KVE_RefreshChangedFile);
        KVE_PaceFrame();
        if (opt.frames > 0 && gPassCount >= opt.frames) doIdle = 0;
    }
    if (status == kExitOk && opt.screenshot[0] && !SaveScreenshotToPNG(opt.screenshot, 0, 0, 0)) {
        std::fprintf(stderr, "korvane-player: the screenshot '%s' could not be written\n", opt.screenshot);
        status = kExitNoStart;
    }
    // 14. Shutdown.
    Shutdown();
    return status;
}
