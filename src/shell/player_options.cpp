// The player's command line: options with their values (as "--opt VALUE" or
// "--opt=VALUE") and at most one game folder. File names are made absolute
// here, because the player changes into the game folder before using them.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/KVE_win_types.h"

namespace {
// Printed as is for --help through KVE_UsageText. Each option listed here has a matching name
// compared in KVE_ParseOptions, so an option added to one needs adding to the other.
const char kUsage[] =
    "Usage: korvane-player [options] [GAME_FOLDER]\n"
    "Runs the Korvane game in GAME_FOLDER (default: the current folder).\n"
    "\n"
    "Options:\n"
    "  --windowed            run in a window instead of full screen\n"
    "  --size WxH            screen size for windowed and headless runs\n"
    "                        (headless default 640x480)\n"
    "  --title TEXT          window title (default: the game folder's name)\n"
    "  --vsync on|off        wait for the display's refresh when presenting a\n"
    "                        frame (default on in a window)\n"
    "  --max-fps N           at most N frames a second (for windows without vsync)\n"
    "  --fast                with --fixed-step in a window, run as fast as possible\n"
    "                        instead of in real time\n"
    "  --watch               refresh a script or reload a texture when its file in\n"
    "                        the game folder changes\n"
    "  --overlay             show frames per second, frame time, objects and\n"
    "                        triangles in the top-left corner\n"
    "  --screenshot-key KEY  save \"screenshot NNNN.png\" in the game folder each\n"
    "                        time KEY (a key name such as F12) is pressed\n"
    "  --headless            nothing on screen (offscreen OpenGL); dialog messages\n"
    "                        go to standard error, sound to a silent device\n"
    "  --fixed-step MS       advance the game clock by MS milliseconds every pass\n"
    "  --frames N            quit after N passes of the main loop\n"
    "  --seed N              seed the random sequence with N\n"
    "  --screenshot FILE     after the last pass, render one more frame into FILE (PNG)\n"
    "  --input FILE          replay input events from FILE, one a line:\n"
    "                        FRAME keydown|keyup NAME, FRAME mousemove X Y,\n"
    "                        FRAME mousedown|mouseup left|right|middle, FRAME quit\n"
    "  --sound-out FILE      mix the sound into a WAV file in step with the game clock\n"
    "  --quiet               no diagnostics (FILE:LINE: ...) on standard error\n"
    "  --help                show this text\n"
    "  --version             show the version\n"
    "\n"
    "Exit status: 0 after a normal quit, 1 when the game could not start,\n"
    "2 for a bad option or a missing game folder.\n";

// Base-10 parse that accepts the text only when all of it is one number in [min, max]: "12abc"
// fails because end stops at 'a', and a value past the range of long fails through errno. *out is
// written only on success.
bool ParseLong(const char* text, long min, long max, long* out) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    *out = v;
    return true;
}

bool ParseSize(const char* text, int* w, int* h) {
    if (!text) return false;
    // The lowercase separator is looked for first, so "640X480" falls back to 'X' only when no 'x'
    // exists anywhere in the text.
    const char* x = std::strchr(text, 'x');
    if (!x) x = std::strchr(text, 'X');
    if (!x) return false;
    char left[32];
    const size_t n = (size_t)(x - text);
    // The width part must fit the 32-byte buffer with its terminator, and an empty width such as
    // "x480" is refused.
    if (n == 0 || n >= sizeof left) return false;
    std::memcpy(left, text, n);
    left[n] = '\0';
    long a, b;
    // Both sides go through ParseLong, so "640x480" gives a = 640 and b = 480, while "640x" or
    // "640x480p" fails. Each side must lie in 1 to 16384.
    if (!ParseLong(left, 1, 16384, &a) || !ParseLong(x + 1, 1, 16384, &b)) return false;
    *w = (int)a;
    *h = (int)b;
    return true;
}

// Makes a file name absolute against the current folder.
bool MakeAbsolute(const char* path, char* out, size_t size) {
    // A null or empty name counts as a bad file name, and fileValue reports it with the option's
    // name.
    if (!path || !*path) return false;
    if (path[0] == '/') {
        // A name that already starts at the root is copied unchanged. It fails rather than being
        // cut when it does not fit.
        if (std::strlen(path) >= size) return false;
        KVE_CopyString(out, path, size);
        return true;
    }
    char cwd[kPathSize];
    if (!getcwd(cwd, sizeof cwd)) return false;
    // The relative name is joined to the current folder with one slash and nothing is normalised:
    // cwd /tmp and "../a.wav" give "/tmp/../a.wav".
    const int n = std::snprintf(out, size, "%s/%s", cwd, path);
    // snprintf returns the length it wanted to write, so n >= size means the result was cut and is
    // refused.
    return n > 0 && (size_t)n < size;
}
}  // namespace

// The text is static, so the pointer stays valid for the whole run.
const char* KVE_UsageText() { return kUsage; }

// Returns 1 with *out filled, or 0 at the first error with a one-line message in err. *out is
// reset first, so options not given keep their value-initialised defaults, and a repeated option
// simply overwrites the earlier one.
int KVE_ParseOptions(int argc, char** argv, KVE_PlayerOptions* out, char* err, size_t errSize) {
    *out = KVE_PlayerOptions{};
    bool haveFolder = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Anything not starting with "--" is the game folder, including single-dash words such as
        // "-h". A bare "--" makes the next argument the folder even if it looks like an option;
        // parsing then goes on as before.
        if (std::strncmp(arg, "--", 2) != 0 || std::strcmp(arg, "--") == 0) {
            if (std::strcmp(arg, "--") == 0) {
                // A trailing "--" with nothing after it just ends the loop without error.
                if (++i >= argc) break;
                arg = argv[i];
            }
            if (haveFolder) {
                std::snprintf(err, errSize, "more than one game folder given ('%s')", arg);
                return 0;
            }
            // The name must fit the buffer whole, so a folder is never silently shortened.
            if (std::strlen(arg) >= sizeof out->gameFolder) {
                std::snprintf(err, errSize, "game folder name too long");
                return 0;
            }
            KVE_CopyString(out->gameFolder, arg);
            haveFolder = true;
            continue;
        }
        // Split "--name=value".
        char name[64];
        const char* value = nullptr;
        const char* eq = std::strchr(arg, '=');
        const size_t nameLen = eq ? (size_t)(eq - arg) : std::strlen(arg);
        // Names of 64 or more characters cannot be known options. The message shows at most 40
        // characters of the argument.
        if (nameLen >= sizeof name) {
            std::snprintf(err, errSize, "unknown option '%.40s...'", arg);
            return 0;
        }
        std::memcpy(name, arg, nameLen);
        name[nameLen] = '\0';
        // "--title=" gives an empty but non-null value, so a flag given that way is refused and a
        // number given that way fails ParseLong.
        if (eq) value = eq + 1;

        // Flags refuse the "=value" form: "--help=yes" is an error rather than being read as
        // --help.
        auto flag = [&](bool* target) -> bool {
            if (value) {
                std::snprintf(err, errSize, "option '%s' takes no value", name);
                return false;
            }
            *target = true;
            return true;
        };
        auto needValue = [&]() -> bool {
            if (value) return true;
            // The value is taken from the next argument even when it begins with "--": "--title
            // --windowed" sets the title to "--windowed". Advancing i makes the loop skip that
            // argument.
            if (i + 1 >= argc) {
                std::snprintf(err, errSize, "option '%s' needs a value", name);
                return false;
            }
            value = argv[++i];
            return true;
        };
        auto fileValue = [&](char* target, size_t size) -> bool {
            if (!needValue()) return false;
            // MakeAbsolute fails when the name is empty, when the current folder cannot be read,
            // or when the joined name does not fit the option's buffer.
            if (!MakeAbsolute(value, target, size)) {
                std::snprintf(err, errSize, "bad file name for '%s': '%s'", name, value);
                return false;
            }
            return true;
        };

        if (std::strcmp(name, "--help") == 0) {
            if (!flag(&out->help)) return 0;
        } else if (std::strcmp(name, "--version") == 0) {
            if (!flag(&out->version)) return 0;
        } else if (std::strcmp(name, "--quiet") == 0) {
            if (!flag(&out->quiet)) return 0;
        } else if (std::strcmp(name, "--windowed") == 0) {
            if (!flag(&out->windowed)) return 0;
        } else if (std::strcmp(name, "--headless") == 0) {
            if (!flag(&out->headless)) return 0;
        } else if (std::strcmp(name, "--size") == 0) {
            if (!needValue()) return 0;
            if (!ParseSize(value, &out->width, &out->height)) {
                std::snprintf(err, errSize, "bad size '%s' (expected WxH, e.g. 640x480)", value);
                return 0;
            }
        } else if (std::strcmp(name, "--title") == 0) {
            if (!needValue()) return 0;
            if (std::strlen(value) >= sizeof out->title) {
                // The limit shown is the buffer size less one for the terminator.
                std::snprintf(err, errSize, "title too long (at most %zu characters)", sizeof out->title - 1);
                return 0;
            }
            KVE_CopyString(out->title, value);
        } else if (std::strcmp(name, "--vsync") == 0) {
            if (!needValue()) return 0;
            // Only the exact lowercase words are accepted; "ON" or "1" is an error.
            if (std::strcmp(value, "on") == 0) {
                out->vsync = 1;
            } else if (std::strcmp(value, "off") == 0) {
                out->vsync = 0;
            } else {
                std::snprintf(err, errSize, "bad vsync '%s' (on or off)", value);
                return 0;
            }
        } else if (std::strcmp(name, "--max-fps") == 0) {
            if (!needValue()) return 0;
            if (!ParseLong(value, 1, 1000, &out->maxFps)) {
                std::snprintf(err, errSize, "bad frame cap '%s' (frames a second, 1 to 1000)", value);
                return 0;
            }
        } else if (std::strcmp(name, "--fast") == 0) {
            if (!flag(&out->fast)) return 0;
        } else if (std::strcmp(name, "--screenshot-key") == 0) {
            if (!needValue()) return 0;
            // The name is resolved through SDL's key names and then mapped to the script
            // numbering. A name SDL knows but that has no mapping also gives 0 and is refused.
            out->screenshotKey = KVE_VirtualKeyFromName(value);
            if (out->screenshotKey == 0) {
                std::snprintf(err, errSize, "unknown key '%s' for '%s' (a key name such as F12)", value, name);
                return 0;
            }
        } else if (std::strcmp(name, "--overlay") == 0) {
            if (!flag(&out->overlay)) return 0;
        } else if (std::strcmp(name, "--watch") == 0) {
            if (!flag(&out->watch)) return 0;
        } else if (std::strcmp(name, "--fixed-step") == 0) {
            if (!needValue()) return 0;
            if (!ParseLong(value, 1, 60000, &out->fixedStepMs)) {
                std::snprintf(err, errSize, "bad fixed step '%s' (milliseconds, 1 to 60000)", value);
                return 0;
            }
        } else if (std::strcmp(name, "--frames") == 0) {
            if (!needValue()) return 0;
            // Zero is accepted and negatives are refused. The player's main loop makes no pass at
            // all when the count is 0.
            if (!ParseLong(value, 0, LONG_MAX, &out->frames)) {
                std::snprintf(err, errSize, "bad frame count '%s'", value);
                return 0;
            }
        } else if (std::strcmp(name, "--seed") == 0) {
            if (!needValue()) return 0;
            long seed;
            // Both signed and unsigned 32-bit forms are accepted. The cast wraps negatives, so -1
            // seeds the same sequence as 4294967295.
            if (!ParseLong(value, -2147483648L, 4294967295L, &seed)) {
                std::snprintf(err, errSize, "bad seed '%s' (a 32-bit whole number)", value);
                return 0;
            }
            out->seed = (unsigned int)seed;
            // Marks the seed as given, so a seed of 0 is still used instead of the clock.
            out->haveSeed = true;
        } else if (std::strcmp(name, "--screenshot") == 0) {
            if (!fileValue(out->screenshot, sizeof out->screenshot)) return 0;
        } else if (std::strcmp(name, "--input") == 0) {
            if (!fileValue(out->input, sizeof out->input)) return 0;
        } else if (std::strcmp(name, "--sound-out") == 0) {
            if (!fileValue(out->soundOut, sizeof out->soundOut)) return 0;
        } else {
            std::snprintf(err, errSize, "unknown option '%s'", name);
            return 0;
        }
    }
    // Width alone is tested because ParseSize sets both sides together. A windowed run without
    // --size keeps 0 here, and the screen choice at start-up fills it in.
    if (out->headless && out->width == 0) {
        out->width = 640;
        out->height = 480;
    }
    return 1;
}
