// Replay of recorded input: the events of a replay file are fed into the
// platform input state at the start of their frame, before that pass's
// update reads the keyboard and the mouse.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shell/KVE_win_types.h"

namespace {
// The six event kinds a replay line can name, given by its second word.
enum class ReplayKind { KeyDown, KeyUp, MouseMove, MouseDown, MouseUp, Quit };

// One parsed replay line; a holds the virtual key, the button (0 left, 1 right, 2 middle) or x,
// and b holds y for a mouse move and 0 otherwise.
struct ReplayEvent {
    long frame;
    ReplayKind kind;
    int a, b;  // key, button, or x and y
};

// Sorted by frame once parsing succeeds; gReplayNext is the index of the first event not yet
// consumed and only moves forward until a reset.
std::vector<ReplayEvent> gReplay;
size_t gReplayNext = 0;

void ResetReplay() {
    gReplay.clear();
    gReplayNext = 0;
}
// Registered so that a reset also drops any loaded replay.
KVE_ResetRegistration gResetReplay(ResetReplay);

// Accepts only text that strtol consumes to the end: "12" passes, while "12x" and "" fail.
bool ParseWholeLong(const std::string& s, long* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0') return false;
    *out = v;
    return true;
}

int ButtonFromName(const std::string& s) {
    if (s == "left") return 0;
    if (s == "right") return 1;
    if (s == "middle") return 2;
    return -1;
}

// Splits at blanks and tabs. Key names may hold blanks ("Left Shift"), so
// the rest after the second word is also kept whole.
void SplitWords(const std::string& line, std::vector<std::string>* words, std::string* restAfterTwo) {
    words->clear();
    restAfterTwo->clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        // Once two words are taken, the rest of the line up to its last non-blank is kept whole:
        // "4 keydown Left Shift" gives rest "Left Shift", while the words become "Left" and
        // "Shift".
        if (words->size() == 2) {
            size_t end = line.find_last_not_of(" \t");
            *restAfterTwo = line.substr(i, end - i + 1);
        }
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        words->push_back(line.substr(i, j - i));
        i = j;
    }
}

// Fills ev from one non-blank line, or sets why and returns false; e.g. "7 mousemove 10 -3" gives
// frame 7, MouseMove, a 10, b -3.
bool ParseLine(const std::string& line, ReplayEvent* ev, std::string* why) {
    std::vector<std::string> w;
    std::string rest;
    SplitWords(line, &w, &rest);
    if (w.size() < 2) {
        *why = "expected FRAME and an event";
        return false;
    }
    if (!ParseWholeLong(w[0], &ev->frame) || ev->frame < 1) {
        *why = "the frame must be a whole number from 1";
        return false;
    }
    const std::string& kind = w[1];
    // Cleared first so that kinds without operands leave defined values.
    ev->a = ev->b = 0;
    if (kind == "keydown" || kind == "keyup") {
        if (w.size() < 3) {
            *why = "missing key name";
            return false;
        }
        ev->kind = kind == "keydown" ? ReplayKind::KeyDown : ReplayKind::KeyUp;
        // Taken from rest, not w[2], so a key name with blanks is looked up whole.
        ev->a = KVE_VirtualKeyFromName(rest.c_str());
        if (ev->a == 0) {
            *why = "unknown key name '" + rest + "'";
            return false;
        }
        return true;
    }
    if (kind == "mousemove") {
        long x, y;
        // The range check keeps x and y within int before the casts below.
        if (w.size() != 4 || !ParseWholeLong(w[2], &x) || !ParseWholeLong(w[3], &y) || x < -100000 ||
            x > 100000 || y < -100000 || y > 100000) {
            *why = "expected mousemove X Y";
            return false;
        }
        ev->kind = ReplayKind::MouseMove;
        ev->a = (int)x;
        ev->b = (int)y;
        return true;
    }
    if (kind == "mousedown" || kind == "mouseup") {
        if (w.size() != 3 || ButtonFromName(w[2]) < 0) {
            *why = "expected left, right or middle";
            return false;
        }
        ev->kind = kind == "mousedown" ? ReplayKind::MouseDown : ReplayKind::MouseUp;
        ev->a = ButtonFromName(w[2]);
        return true;
    }
    if (kind == "quit") {
        if (w.size() != 2) {
            *why = "quit takes nothing more";
            return false;
        }
        ev->kind = ReplayKind::Quit;
        return true;
    }
    *why = "unknown event '" + kind + "'";
    return false;
}
}  // namespace

// Clears the current replay first, so a failed parse leaves none loaded; null text counts as an
// empty replay and returns 1. On failure err names the line number, the reason and up to 80
// characters of the line.
int KVE_ParseInputReplay(const char* text, char* err, size_t errSize) {
    ResetReplay();
    if (!text) return 1;
    std::vector<ReplayEvent> events;
    long lineNo = 0;
    const char* p = text;
    while (*p) {
        const char* end = std::strchr(p, '\n');
        const size_t len = end ? (size_t)(end - p) : std::strlen(p);
        std::string line(p, len);
        // Steps past the newline when there is one, so a last line without one is still read.
        p += len + (end ? 1 : 0);
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines and lines starting with "#" are skipped.
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        ReplayEvent ev;
        std::string why;
        if (!ParseLine(line, &ev, &why)) {
            std::snprintf(err, errSize, "line %ld: %s: \"%.80s\"", lineNo, why.c_str(), line.c_str());
            return 0;
        }
        events.push_back(ev);
    }
    // Events are applied in frame order; events of one frame keep file order.
    std::stable_sort(events.begin(), events.end(),
                     [](const ReplayEvent& x, const ReplayEvent& y) { return x.frame < y.frame; });
    gReplay = std::move(events);
    gReplayNext = 0;
    return 1;
}

int KVE_LoadInputReplay(const char* path, char* err, size_t errSize) {
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        std::snprintf(err, errSize, "cannot read input file '%s'", path ? path : "");
        return 0;
    }
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
    std::fclose(f);
    // The text is handed on as a C string, so a NUL inside it would silently cut the file short;
    // such a file is refused instead.
    if (text.find('\0') != std::string::npos) {
        std::snprintf(err, errSize, "input file '%s' is not text", path);
        return 0;
    }
    char inner[512];
    if (!KVE_ParseInputReplay(text.c_str(), inner, sizeof inner)) {
        std::snprintf(err, errSize, "%s: %s", path, inner);
        return 0;
    }
    return 1;
}

// Consumes every event whose frame is at most frame; with events at frames 3, 3 and 5, a call for
// frame 3 applies both frame-3 events in file order and stops at 5.
void KVE_ApplyInputReplay(long frame) {
    while (gReplayNext < gReplay.size() && gReplay[gReplayNext].frame <= frame) {
        const ReplayEvent& e = gReplay[gReplayNext++];
        // Events of an earlier frame, e.g. when the first call comes for frame 4, are consumed
        // without effect.
        if (e.frame < frame) continue;  // a frame already passed
        switch (e.kind) {
            case ReplayKind::KeyDown: KVE_PlatformKey(e.a, true); break;
            case ReplayKind::KeyUp: KVE_PlatformKey(e.a, false); break;
            case ReplayKind::MouseMove: KVE_PlatformMouseMove(e.a, e.b); break;
            case ReplayKind::MouseDown: KVE_PlatformMouseButton(e.a, true); break;
            case ReplayKind::MouseUp: KVE_PlatformMouseButton(e.a, false); break;
            // The quit path: the pass of this frame is the last one.
            case ReplayKind::Quit: doIdle = 0; break;
        }
    }
}

// Drops the loaded replay, so later calls to KVE_ApplyInputReplay apply nothing.
void KVE_ClearInputReplay() { ResetReplay(); }
