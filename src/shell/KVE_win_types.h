// The application shell: process start-up, the engine's initial state, the
// game clock and the timed-task loop, the window and rendering context on
// SDL2, keyboard and mouse polling with the key map that scripts read, the
// mouse view, the drawing of one frame, the command-line options of the
// player and the replay of recorded input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "KVE.h"

// ---------------------------------------------------------------------------
// Platform records
// ---------------------------------------------------------------------------

struct Point {
    int x, y;
};

struct tagRECT {
    int left, top, right, bottom;
};

// Frees every record linked after a list head and leaves the head's link
// null.
template <typename T>
void KVE_FreeChainAfterHead(T* head) {
    T* rec = head->next;
    head->next = nullptr;
    while (rec) {
        T* next = rec->next;
        delete rec;
        rec = next;
    }
}

// ---------------------------------------------------------------------------
// Timed tasks and the game clock
// ---------------------------------------------------------------------------

using KVE_TaskFunc = int (*)();

// One periodic task of the main loop.
struct timed_task {
    long microInterval;  // nominal interval, ms (kept, not enforced)
    long lastCall;       // last call time, ms (kept, not enforced)
    int taskID;
    KVE_TaskFunc taskHandle;
    timed_task* next;
};

extern timed_task baseTask;   // list head (holds no task)
extern timed_task* taskPtr;   // shared cursor over the task list

extern int64_t timeFreq;  // counter ticks per second
extern int64_t prevTime;  // counter in ms at the previous pass
extern int64_t curTime;   // counter in ms at the current pass
extern unsigned long gLastFPSGet;
extern int gNumFrames;

// Fixed-step clock: when above 0, every pass advances the counter by exactly
// this many milliseconds instead of reading the real clock.
extern long gFixedStepMs;

// Run state and the global colour tint.
extern tagRECT screenRect;  // the whole screen
extern Point startLoc;      // the screen's centre
extern vector_type tintColor;
extern float baseCol1, baseCol2, baseCol3;

// Fills a task record; the caller links it.
void InstallTimedTask(timed_task* task, KVE_TaskFunc taskHandle, int taskID, long microInterval);
// Appends a task at the end of the task list.
void AppendTimedTask(timed_task* task);
// Frees the tasks start-up installed and empties the list.
void RemoveAllTimedTasks();
// Reads the counter into ms (real or fixed-step).
int64_t KVE_ReadClockMs();
// The first initialisation step: paths, tint, clock.
void init();
// One pass of the main loop's work: advance the clock, measure the frame
// rate, run every task, remember the mouse buttons.
void HandleTimedTasks();
// The update of one frame; returns 1.
int GameLoop();
// Empties and seeds every engine list and installs the engine variables.
void KVE_Init();

// ---------------------------------------------------------------------------
// Lists of the older collision code, the marker quadrics and the model
// patches: list heads that start-up seeds and a level teardown empties.
// Nothing in the player adds records to them; they are kept so that the
// engine's initial state and its teardown stay complete.
// ---------------------------------------------------------------------------

struct fourcorner {  // one collision quad
    vector_type corners[4];
    fourcorner* next;
};
struct platfor {  // one walkable platform
    vector_type corners[4];
    float height;
    platfor* next;
};
struct vertWall {  // one vertical wall
    vector_type corners[4];
    vertWall* next;
};
struct model_patch {  // one patch of a model (list head only)
    model_patch* next;
};

extern fourcorner baseQuad;   // list heads (hold no data)
extern platfor baseP;
extern plane_type basePlane;
extern vertWall baseWall;
extern int gNumPlatforms;
// Frees every quad, platform, plane and wall and empties the four lists.
void EmptyLegacyCollisionLists();

// The bone marker and the eight light markers (GLU quadrics).
class GLUquadric;
constexpr int kNumLightMarkers = 8;
extern GLUquadric* boneBall;
extern GLUquadric* gLightQuadrics[kNumLightMarkers];
// Creates the quadrics that do not exist yet.
void CreateMarkerQuadrics();

extern model_patch* basePatch;  // head record, allocated by InitModelPatchList
extern model_patch* curPatch;   // cursor
// Allocates the head record when there is none; the list starts empty and
// curPatch points at the head.
void InitModelPatchList();

// ---------------------------------------------------------------------------
// Window, context and frame drawing
// ---------------------------------------------------------------------------

extern bool fullscreen;  // full-screen mode in force
extern bool active;      // the window is not minimised
extern bool gHeadless;   // no window on screen; dialogs go to standard error
extern float Matrix_2D[16];
extern float Matrix_3D[16];
extern float gFOV;
extern float LightAmbient[4];
extern float LightDiffuse[4];
extern float LightSpecular[4];
extern vector_type backCol;  // clear colour

// Starts the platform's video and event services (headless: SDL's offscreen
// video driver). Returns 1 on success.
int KVE_PlatformInit(bool headless);
// Ends them (after KillGLWindow).
void KVE_PlatformQuit();
// The size of the screen the window would cover; 0 when unknown.
void KVE_PlatformScreenSize(int* width, int* height);
bool CreateGLWindow(const char* title, int width, int height, int bits, bool fullscreenflag);
void KillGLWindow();
void ReSizeGLScene(tagRECT rect, int flag);
int InitGL();
// Computes the two projection matrices for a size without touching GL state
// (ReSizeGLScene loads them).
void BuildProjectionMatrices(int width, int height, float m2d[16], float m3d[16]);
int DrawGLScene();
// Presents the back buffer (no-op without a window).
void SwapGLBuffers();
void SetStandardMatrix();
void Set2DProjectionMatrix();
void Set3DProjectionMatrix();
// Draws the author's overlay over the frame when --overlay asked for it.
void KVE_DrawOverlayIfShown();
// Waits for the display's refresh when presenting a frame, or not.
void KVE_SetVSync(bool on);
// Switches between full screen (the desktop's mode) and a window.
void KVE_ToggleFullScreen();
// The window's drawable size changed: the screen the game sees, the viewport
// and the projection in use (perspective or orthographic) follow it.
void KVE_WindowResized(int width, int height);
// Shows or hides the mouse cursor.
void KVE_ShowCursor(bool show);
// Takes every waiting window event without blocking: key and mouse events
// update the polled input state, a close request clears doIdle.
void KVE_PumpEvents();
// The message boxes of the window code: in a window a modal box, headless or
// without a display a line on standard error.
// False when dialogs go to standard error: headless, or standard input is no
// terminal and no display is set.
bool KVE_DialogsShown();
enum class KVE_BoxIcon { Information, Warning, Error };
void KVE_MessageBox(const char* caption, const char* text, KVE_BoxIcon icon = KVE_BoxIcon::Information);
// Reporting channels installed at start-up.
void MyOutputToDialog(const char* theText);
void MyOutputToConsole(const char* theText);

// ---------------------------------------------------------------------------
// Keyboard and mouse
// ---------------------------------------------------------------------------

constexpr int kKeyMapSize = 256;
extern int keyMap[kKeyMapSize];
extern int oldKeyMap[kKeyMapSize];

extern Point gMouseLoc;
extern int gMouseButtons[3];
extern int gOldMouseButtons[3];

extern int oldDoMouseView;
extern int mouseViewLastX, mouseViewLastY;
extern int mouseViewSettling;

// Virtual-key numbers the scripts use (the platform numbering of the game
// scripts): letters by their upper-case codes, digits by their codes.
enum : int {
    kVK_LButton = 1,
    kVK_RButton = 2,
    kVK_MButton = 4,
    // The mouse wheel: one turn away from the user (up) or toward the user
    // (down) shows as a press of its own code for one frame. The codes are
    // unused by any key.
    kVK_WheelUp = 14,
    kVK_WheelDown = 15,
    kVK_Back = 8,
    kVK_Tab = 9,
    kVK_Return = 13,
    kVK_Shift = 16,
    kVK_Control = 17,
    kVK_Menu = 18,
    kVK_Pause = 19,
    kVK_Capital = 20,
    kVK_Escape = 27,
    kVK_Space = 32,
    kVK_Prior = 33,
    kVK_Next = 34,
    kVK_End = 35,
    kVK_Home = 36,
    kVK_Left = 37,
    kVK_Up = 38,
    kVK_Right = 39,
    kVK_Down = 40,
    kVK_Insert = 45,
    kVK_Delete = 46,
    kVK_Numpad0 = 96,
    kVK_Multiply = 106,
    kVK_Add = 107,
    kVK_Subtract = 109,
    kVK_Decimal = 110,
    kVK_Divide = 111,
    kVK_F1 = 112,
    kVK_LShift = 160,
    kVK_RShift = 161,
    kVK_LControl = 162,
    kVK_RControl = 163,
    kVK_LMenu = 164,
    kVK_RMenu = 165,
};

// The virtual key of an SDL key code, 0 when it has none.
int KVE_VirtualKeyFromSDL(int sdlKeycode);
// The virtual key of an SDL key name ("A", "Return", "Left Shift"), 0 when
// the name is unknown or has no virtual key.
int KVE_VirtualKeyFromName(const char* name);
// Input arriving from the platform (window events or replayed input).
void KVE_PlatformKey(int vk, bool down);
void KVE_PlatformMouseButton(int button, bool down);  // 0 left, 1 right, 2 middle
// Wheel turns: steps > 0 up (away from the user), < 0 down.
void KVE_PlatformMouseWheel(int steps);
void KVE_PlatformMouseMove(int x, int y);
// Gamepads (SDL game controllers) acting as keys. Starts the controller
// service; pads plugged in now or later are opened as their events come.
int KVE_StartGamepads();
void KVE_StopGamepads();
// Reads the game folder's mapping file (one "BUTTON KEYNAME" a line; a
// missing file leaves the defaults: d-pad and left stick the arrow keys,
// south Space, east and Start Return, Back Escape). Bad lines are reported
// on the console and skipped.
void KVE_LoadGamepadControls(const char* path);
// A controller event taken from the window's queue.
void KVE_GamepadEvent(const union SDL_Event& ev);
// Every pad input counts as let go.
void KVE_ReleaseGamepadInputs();
// Every key and button is up (the window lost the keyboard focus, so their
// releases would never arrive).
void KVE_ReleaseAllKeys();
// Keeps the pointer inside the window while the mouse view turns the camera
// (no-op without a window).
void KVE_CaptureMouse(bool on);
// The cursor position (screen coordinates) and moving it.
void KVE_GetCursorPos(Point* pt);
void KVE_SetCursorPos(int x, int y);
// Moves the system's cursor inside the window (no-op without a window).
void KVE_PlatformWarpCursor(int x, int y);

void GetAllKeys();
void SaveOldKeys();
int IsKeyDown(int k);
int IsKeyDownNow(int k);
int ReleasedKey(int k);
char ConvertSpecialMacToWinKey(char c);
void GlobalToLocal(Point* pt);
// The mouse view step of the update (after gMouseLoc was read).
void ApplyMouseView();

// ---------------------------------------------------------------------------
// The player program
// ---------------------------------------------------------------------------

struct KVE_PlayerOptions {
    bool windowed = false;
    bool headless = false;
    bool help = false;
    bool version = false;
    bool quiet = false;  // no diagnostics on standard error
    int width = 0;  // 0: not given
    int height = 0;
    long fixedStepMs = 0;   // 0: real clock
    long frames = -1;       // -1: run until a quit
    bool haveSeed = false;
    unsigned int seed = 0;
    char screenshot[kPathSize] = "";  // absolute paths (made so before the
    char input[kPathSize] = "";       // player changes into the game folder)
    char soundOut[kPathSize] = "";
    char gameFolder[kPathSize] = "";
    char title[256] = "";  // empty: the game folder's name
    int vsync = -1;        // -1: on in a window, off headless
    long maxFps = 0;       // 0: no cap
    bool fast = false;     // fixed step in a window not paced to real time
    bool watch = false;    // refresh changed scripts and textures
    int screenshotKey = 0; // virtual key of --screenshot-key; 0: none
    bool overlay = false;  // figures drawn over the picture
};

// Parses the command line. Returns 1 on success; 0 with a one-line message in
// err on a bad option.
int KVE_ParseOptions(int argc, char** argv, KVE_PlayerOptions* out, char* err, size_t errSize);
// The window title: the one given (--title), else the last name of the game
// folder's path, else "Korvane".
void KVE_ChooseWindowTitle(const char* given, const char* folder, char* out, size_t size);
// The usage text of --help.
const char* KVE_UsageText();
// The whole player: options, start-up, the main loop, shutdown. Returns the
// process exit status: 0 after a normal quit, 1 when the game could not
// start, 2 for bad options.
int KVE_PlayerMain(int argc, char** argv);
// Watching the game folder (--watch). Starts inotify watches on the game
// folder (the current folder) and the folders below it; 0 when it cannot.
int KVE_StartWatchingGameFolder();
// Calls `changed` once for every file written or moved into place since the
// last call, with its path relative to the game folder.
void KVE_TakeChangedFiles(void (*changed)(const char* relPath));
// Refreshes the scripts loaded from a changed file and reloads a cached
// texture made from it, each with one console line.
void KVE_RefreshChangedFile(const char* relPath);

// The screenshot key (--screenshot-key). Sets the key (0: none).
void KVE_SetScreenshotKey(int vk);
// A key went down (from the window or a replay).
void KVE_NoteKeyPress(int vk);
// After a pass: when the key was pressed, saves the frame as the next free
// "screenshot NNNN.png" in the game folder with one console line. 1 when a
// picture was written.
int KVE_SaveWantedScreenshot();

// Frame pacing for windowed runs: a fixed-step clock held to real time and a
// frame cap. The pacer's bookkeeping, in real milliseconds.
struct KVE_FramePacer {
    long fixedStepMs = 0;     // > 0: pass n ends no earlier than anchor + n steps
    long maxFps = 0;          // > 0: passes at least 1000 / maxFps ms apart
    double anchorMs = -1.0;   // real time the fixed-step count started at
    long passes = 0;          // passes since the anchor
    double lastPassMs = -1.0; // when the previous pass ended
};
// Records one pass ending at nowMs and returns how many milliseconds to wait
// before the next pass may start (0 when none).
double KVE_PacerWait(KVE_FramePacer* p, double nowMs);
// Sets the pacing of the main loop (0 and 0: none).
void KVE_SetFramePacing(long fixedStepMs, long maxFps);
// Waits as long as the pacing asks after a pass of the main loop.
void KVE_PaceFrame();

// Number of main-loop passes run so far (frame F is pass F, counting from 1).
extern long gPassCount;

// Replay of recorded input: one event a line, "FRAME keydown NAME",
// "FRAME keyup NAME", "FRAME mousemove X Y", "FRAME mousedown left|right|middle",
// "FRAME mouseup ...", "FRAME quit".
// Loads a replay file; 0 with a message naming the line on error.
int KVE_LoadInputReplay(const char* path, char* err, size_t errSize);
// The same from text (lines separated by LF or CR LF).
int KVE_ParseInputReplay(const char* text, char* err, size_t errSize);
// Applies the events of one frame.
void KVE_ApplyInputReplay(long frame);
void KVE_ClearInputReplay();
