// Gamepads through SDL's game controller API: buttons and the left stick act
// as keys of the key map, so every game that reads the keyboard can be played
// with a pad. By default the d-pad and the left stick are the arrow keys, the
// south button Space, the east button and Start Return, Back Escape. A file
// "controls" in the game folder changes that, one "BUTTON KEYNAME" a line.
// Pads can be plugged in and out while the game runs.
#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

#include "script/KVE_Scripts.h"
#include "shell/KVE_win_types.h"

namespace {
// The left stick's four directions, after the controller's buttons.
enum : int {
    kStickLeft = SDL_CONTROLLER_BUTTON_MAX,
    kStickRight,
    kStickUp,
    kStickDown,
    kNumPadInputs,
};
// How far the stick must lean to press its direction, and how far back it
// must come to let go again (so a stick resting near the edge does not
// flicker).
constexpr int kStickPress = 16000;
constexpr int kStickRelease = 12000;

int gPadKeys[kNumPadInputs];  // virtual key of every pad input; 0: none
bool gStarted = false;

struct PadState {
    SDL_GameController* pad;
    bool held[kNumPadInputs];
};
std::map<SDL_JoystickID, PadState> gPads;

void DefaultPadKeys() {
    std::memset(gPadKeys, 0, sizeof gPadKeys);
    gPadKeys[SDL_CONTROLLER_BUTTON_DPAD_LEFT] = gPadKeys[kStickLeft] = kVK_Left;
    gPadKeys[SDL_CONTROLLER_BUTTON_DPAD_RIGHT] = gPadKeys[kStickRight] = kVK_Right;
    gPadKeys[SDL_CONTROLLER_BUTTON_DPAD_UP] = gPadKeys[kStickUp] = kVK_Up;
    gPadKeys[SDL_CONTROLLER_BUTTON_DPAD_DOWN] = gPadKeys[kStickDown] = kVK_Down;
    gPadKeys[SDL_CONTROLLER_BUTTON_A] = kVK_Space;
    gPadKeys[SDL_CONTROLLER_BUTTON_B] = kVK_Return;
    gPadKeys[SDL_CONTROLLER_BUTTON_START] = kVK_Return;
    gPadKeys[SDL_CONTROLLER_BUTTON_BACK] = kVK_Escape;
}

void Press(PadState& p, int input, bool down) {
    if (input < 0 || input >= kNumPadInputs || p.held[input] == down) return;
    p.held[input] = down;
    if (gPadKeys[input]) KVE_PlatformKey(gPadKeys[input], down);
}

void ReleaseAll(PadState& p) {
    for (int i = 0; i < kNumPadInputs; ++i) Press(p, i, false);
}

void Open(int deviceIndex) {
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (!pad) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    if (gPads.count(id)) {
        SDL_GameControllerClose(pad);  // already open (counted twice)
        return;
    }
    gPads[id] = PadState{pad, {}};
}

void Close(SDL_JoystickID id) {
    auto it = gPads.find(id);
    if (it == gPads.end()) return;
    ReleaseAll(it->second);
    SDL_GameControllerClose(it->second.pad);
    gPads.erase(it);
}

// One stick axis leaning toward `minus` or `plus`.
void Lean(PadState& p, int value, int minus, int plus) {
    for (int side : {minus, plus}) {
        const int along = side == minus ? -value : value;
        if (along >= kStickPress) Press(p, side, true);
        else if (along < kStickRelease) Press(p, side, false);
    }
}

// The pad input a name of the controls file stands for, -1 when none.
int PadInputFromName(const char* name) {
    struct Alias {
        const char* name;
        int input;
    };
    static const Alias kAliases[] = {
        {"south", SDL_CONTROLLER_BUTTON_A}, {"east", SDL_CONTROLLER_BUTTON_B},
        {"west", SDL_CONTROLLER_BUTTON_X},  {"north", SDL_CONTROLLER_BUTTON_Y},
        {"stickleft", kStickLeft},          {"stickright", kStickRight},
        {"stickup", kStickUp},              {"stickdown", kStickDown},
    };
    char lower[32];
    size_t n = 0;
    for (; name[n] && n + 1 < sizeof lower; ++n) lower[n] = (char)std::tolower((unsigned char)name[n]);
    lower[n] = '\0';
    for (const Alias& a : kAliases)
        if (std::strcmp(lower, a.name) == 0) return a.input;
    const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(lower);
    return b == SDL_CONTROLLER_BUTTON_INVALID ? -1 : (int)b;
}

void ReportControlsLine(int line, const char* what) {
    char msg[160];
    std::snprintf(msg, sizeof msg, "//controls line %d: %s\n", line, what);
    OutputToConsole(msg);
}

void ResetPads() {
    for (auto& entry : gPads) SDL_GameControllerClose(entry.second.pad);
    gPads.clear();
    DefaultPadKeys();
}
KVE_ResetRegistration gResetPads(ResetPads);
}  // namespace

int KVE_StartGamepads() {
    if (gStarted) return 1;
    // SDL drops pad events while no window of the program has the focus; a
    // headless window never gets it.
    if (gHeadless) SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return 0;
    gStarted = true;
    // Pads already plugged in arrive as "added" events with the next pump.
    SDL_GameControllerEventState(SDL_ENABLE);
    return 1;
}

void KVE_StopGamepads() {
    if (!gStarted) return;
    ResetPads();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    gStarted = false;
}

void KVE_LoadGamepadControls(const char* path) {
    DefaultPadKeys();
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return;  // no file: the defaults
    char line[kRead1LineSize];
    int number = 0;
    while (std::fgets(line, sizeof line, f)) {
        ++number;
        if (!std::strchr(line, '\n') && !std::feof(f)) {
            ReportControlsLine(number, "too long");
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {
            }
            continue;
        }
        line[std::strcspn(line, "\r\n")] = '\0';
        char* text = line;
        while (*text == ' ' || *text == '\t') ++text;
        if (!*text || *text == '#' || (text[0] == '/' && text[1] == '/')) continue;
        // The button, then the key name (which may hold blanks: "Left Shift").
        char* gap = text + std::strcspn(text, " \t");
        if (!*gap) {
            ReportControlsLine(number, "expected BUTTON KEYNAME");
            continue;
        }
        *gap++ = '\0';
        while (*gap == ' ' || *gap == '\t') ++gap;
        size_t end = std::strlen(gap);
        while (end > 0 && (gap[end - 1] == ' ' || gap[end - 1] == '\t')) gap[--end] = '\0';
        const int input = PadInputFromName(text);
        if (input < 0) {
            ReportControlsLine(number, "unknown button");
            continue;
        }
        int vk = 0;
        if (std::strcmp(gap, "none") != 0 && (vk = KVE_VirtualKeyFromName(gap)) == 0) {
            ReportControlsLine(number, "unknown key name");
            continue;
        }
        gPadKeys[input] = vk;
    }
    std::fclose(f);
}

void KVE_GamepadEvent(const SDL_Event& ev) {
    switch (ev.type) {
        case SDL_CONTROLLERDEVICEADDED:
            Open(ev.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            Close(ev.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            auto it = gPads.find(ev.cbutton.which);
            if (it != gPads.end()) Press(it->second, ev.cbutton.button, ev.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            auto it = gPads.find(ev.caxis.which);
            if (it == gPads.end()) break;
            if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) Lean(it->second, ev.caxis.value, kStickLeft, kStickRight);
            if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) Lean(it->second, ev.caxis.value, kStickUp, kStickDown);
            break;
        }
        default:
            break;
    }
}

void KVE_ReleaseGamepadInputs() {
    for (auto& entry : gPads) ReleaseAll(entry.second);
}
