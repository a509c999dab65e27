// Keeping the files that scripts name inside the game folder. A game folder is
// a unit that people download and run: its scripts must not read or write
// anything outside it.
#pragma once

// Returns 1 when path (relative to the current working directory, which is
// the game folder) stays inside the game folder once its ".." parts and
// symbolic links are followed; this holds for files that do not exist yet
// too. When routePath is set, a path that begins with it is judged inside
// routePath instead. An absolute path, a path leading outside, or a dangling
// symbolic link on the way gives 0, after a console message naming who named
// the path: the instruction, or the file that holds it.
//
// Every path that a script or a game file names (scripts, the model cache
// list, animation descriptions, model libraries and textures, level files)
// passes this one test before it is opened.
int KVE_PathInGameFolder(const char* path, const char* namedBy);
