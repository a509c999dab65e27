// The key map the scripts read: the platform's key and button events are
// kept as "down now" and "pressed since the last poll"; GetAllKeys turns them
// into keyMap once per update, so a press and release between two polls still
// shows as down in that frame. SDL key codes are mapped onto the virtual-key
// numbering the game scripts were written against.
#include <SDL.h>

#include <cstring>

#include "shell/KVE_win_types.h"

int keyMap[kKeyMapSize];
int oldKeyMap[kKeyMapSize];

namespace {
// Physical state as the events report it, and presses not yet polled.
unsigned char gKeyDown[kKeyMapSize];
unsigned char gKeyPressedSincePoll[kKeyMapSize];

void ResetKeyState() {
    std::memset(keyMap, 0, sizeof keyMap);
    std::memset(oldKeyMap, 0, sizeof oldKeyMap);
    std::memset(gKeyDown, 0, sizeof gKeyDown);
    std::memset(gKeyPressedSincePoll, 0, sizeof gKeyPressedSincePoll);
}
KVE_ResetRegistration gResetKeys(ResetKeyState);

inline bool Valid(int k) { return k >= 0 && k < kKeyMapSize; }

int PolledState(int k) { return (gKeyDown[k] || gKeyPressedSincePoll[k]) ? 1 : 0; }
}  // namespace

void KVE_PlatformKey(int vk, bool down) {
    if (!Valid(vk) || vk == 0) return;
    if (down) {
        if (!gKeyDown[vk]) KVE_NoteKeyPress(vk);
        gKeyDown[vk] = 1;
        gKeyPressedSincePoll[vk] = 1;
    } else {
        gKeyDown[vk] = 0;
    }
}

void KVE_PlatformMouseButton(int button, bool down) {
    static const int kButtonKeys[3] = {kVK_LButton, kVK_RButton, kVK_MButton};
    if (button < 0 || button > 2) return;
    KVE_PlatformKey(kButtonKeys[button], down);
}

void KVE_PlatformMouseWheel(int steps) {
    if (steps == 0) return;
    // A press and its release at once: down for exactly the next poll.
    const int code = steps > 0 ? kVK_WheelUp : kVK_WheelDown;
    KVE_PlatformKey(code, true);
    KVE_PlatformKey(code, false);
}

void KVE_ReleaseAllKeys() {
    // Presses already seen still count in the next poll; nothing stays held.
    std::memset(gKeyDown, 0, sizeof gKeyDown);
}

void GetAllKeys() {
    for (int k = 0; k < kKeyMapSize; ++k) keyMap[k] = PolledState(k);
    // The generic modifier keys are down when either side is.
    keyMap[kVK_Shift] |= keyMap[kVK_LShift] | keyMap[kVK_RShift];
    keyMap[kVK_Control] |= keyMap[kVK_LControl] | keyMap[kVK_RControl];
    keyMap[kVK_Menu] |= keyMap[kVK_LMenu] | keyMap[kVK_RMenu];
    std::memset(gKeyPressedSincePoll, 0, sizeof gKeyPressedSincePoll);
}

void SaveOldKeys() { std::memcpy(oldKeyMap, keyMap, sizeof keyMap); }

int IsKeyDown(int k) { return Valid(k) ? keyMap[k] : 0; }

int IsKeyDownNow(int k) { return Valid(k) && keyMap[k] != 0 && oldKeyMap[k] == 0 ? 1 : 0; }

int ReleasedKey(int k) { return Valid(k) && keyMap[k] == 0 && oldKeyMap[k] != 0 ? 1 : 0; }

char ConvertSpecialMacToWinKey(char c) {
    switch (c) {
        case 36:
        case 76:
            return kVK_Return;
        case 53:
            return kVK_Escape;
        case 56:
            return kVK_Shift;
        case 57:
            return kVK_Capital;
        case 58:
            return 21;
        case 59:
            return kVK_Control;
        default:
            return 0;
    }
}

int KVE_VirtualKeyFromSDL(int key) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return key;  // '0'..'9'
    if (key >= SDLK_F1 && key <= SDLK_F12) return kVK_F1 + (key - SDLK_F1);
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return kVK_Numpad0 + 1 + (key - SDLK_KP_1);
    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_RETURN2:
            return kVK_Return;
        case SDLK_ESCAPE: return kVK_Escape;
        case SDLK_BACKSPACE: return kVK_Back;
        case SDLK_TAB: return kVK_Tab;
        case SDLK_SPACE: return kVK_Space;
        case SDLK_LSHIFT: return kVK_LShift;
        case SDLK_RSHIFT: return kVK_RShift;
        case SDLK_LCTRL: return kVK_LControl;
        case SDLK_RCTRL: return kVK_RControl;
        case SDLK_LALT: return kVK_LMenu;
        case SDLK_RALT: return kVK_RMenu;
        case SDLK_CAPSLOCK: return kVK_Capital;
        case SDLK_PAUSE: return kVK_Pause;
        case SDLK_PAGEUP: return kVK_Prior;
        case SDLK_PAGEDOWN: return kVK_Next;
        case SDLK_END: return kVK_End;
        case SDLK_HOME: return kVK_Home;
        case SDLK_LEFT: return kVK_Left;
        case SDLK_UP: return kVK_Up;
        case SDLK_RIGHT: return kVK_Right;
        case SDLK_DOWN: return kVK_Down;
        case SDLK_INSERT: return kVK_Insert;
        case SDLK_DELETE: return kVK_Delete;
        case SDLK_KP_0: return kVK_Numpad0;
        case SDLK_KP_MULTIPLY: return kVK_Multiply;
        case SDLK_KP_PLUS: return kVK_Add;
        case SDLK_KP_MINUS: return kVK_Subtract;
        case SDLK_KP_PERIOD: return kVK_Decimal;
        case SDLK_KP_DIVIDE: return kVK_Divide;
        case SDLK_SEMICOLON: return 186;
        case SDLK_EQUALS: return 187;
        case SDLK_COMMA: return 188;
        case SDLK_MINUS: return 189;
        case SDLK_PERIOD: return 190;
        case SDLK_SLASH: return 191;
        case SDLK_BACKQUOTE: return 192;
        case SDLK_LEFTBRACKET: return 219;
        case SDLK_BACKSLASH: return 220;
        case SDLK_RIGHTBRACKET: return 221;
        case SDLK_QUOTE: return 222;
        default: return 0;
    }
}

int KVE_VirtualKeyFromName(const char* name) {
    if (!name || !*name) return 0;
    SDL_Keycode key = SDL_GetKeyFromName(name);
    if (key == SDLK_UNKNOWN) return 0;
    return KVE_VirtualKeyFromSDL(key);
}
