// Level folders: entering a level (tearing the old world down and queueing the
// folder's load script), the tint file read on every (re)start, and saving the
// changed level back into its folder ("person", "starting", "level models",
// "tint").
#pragma once

#include <string>

#include "KVE.h"

// Enters the level in directoryPath (a path ending with the separator). An
// empty path changes nothing.
void LoadLevel(const char* directoryPath);
// Tears the current world down; with all non-zero also every texture and the
// model cache.
void ReturnToNothing(int all);
// Re-reads the tint file of currentLevelFolder and applies it.
void RestartGame();
// Reads "r, g, b" from theFile into the tint. 1 when the file was read, 0 when
// it cannot be opened.
int LoadTintColor(const char* theFile);
// Writes the four level files into directoryPath (nothing for an empty path).
// Each file is written beside the old one and renamed over it; a file that
// cannot be written is reported on the console and the old one stays.
void SaveChangesToLevelFiles(const char* directoryPath);

// The texts of the saved files, as they are written.
std::string LevelPersonText();
std::string LevelStartingText();
std::string LevelModelsText();
std::string LevelTintText();
// Replaces dir + name with text through a temporary file in the same folder.
// 1 on success; 0 after a console message, leaving the old file untouched.
int ReplaceLevelFile(const char* dir, const char* name, const std::string& text);
