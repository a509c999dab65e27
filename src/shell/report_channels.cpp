// The two report channels of the player: dialog messages in a modal box
// captioned like the player (standard error when headless or without a
// display), console messages verbatim on standard output.
#include <cstdio>

#include "shell/KVE_win_types.h"

void MyOutputToDialog(const char* theText) { KVE_MessageBox("Korvane Player.exe", theText ? theText : ""); }

void MyOutputToConsole(const char* theText) {
    if (theText) std::fputs(theText, stdout);
}
