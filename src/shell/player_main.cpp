// The korvane-player program.
#include "shell/KVE_win_types.h"

int main(int argc, char** argv) { return KVE_PlayerMain(argc, argv); }
