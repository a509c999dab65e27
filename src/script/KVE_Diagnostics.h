// Diagnostics for game authors: the checker's findings with their lines, the
// operand notes of instruction lines, and the standard-error lines of the
// player, "FILE:LINE: what is wrong", with FILE relative to the game folder.
// None of these change what the console shows or what a game does.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "script/KVE_Scripts.h"

// One finding of the script checker.
struct KVE_CheckFinding {
    int line;             // line of the finding; the block counts use the text's last line
    bool error;           // an ERROR (else a WARNING)
    bool atEnd;           // a block count, compared after the last line
    const char* message;  // the console text: script comment lines with their line ends
    const char* what;     // the same in a few words, for a FILE:LINE line
};
using KVE_CheckReport = std::function<void(const KVE_CheckFinding&)>;

// Runs the checker over a text and hands each finding to report, in the
// order the console gets them. Returns the number of ERROR findings.
int KVE_CheckScript(const char* text, const KVE_CheckReport& report);

// One operand note: an instruction line whose parameters do not fit any form
// of the instruction.
struct KVE_OperandNote {
    int line;
    const char* word;  // the instruction
    const char* what;  // what is wrong
};
using KVE_OperandReport = std::function<void(const KVE_OperandNote&)>;

// Checks the parameters of every instruction line of a text; lines inside
// macro bodies too.
void KVE_CheckScriptOperands(const char* text, const KVE_OperandReport& report);

// Both kinds of finding of a text in line order: on each line the checker's
// finding, then the operand notes; the block counts last. Each call gets one
// of the two, the other is null. Returns the number of ERROR findings.
using KVE_FindingReport = std::function<void(const KVE_CheckFinding*, const KVE_OperandNote*)>;
int KVE_ScriptFindings(const char* text, const KVE_FindingReport& report);

// Where the diagnostics go; null (the default) turns them off. The player
// sets it to standard error unless started with --quiet.
extern KVE_OutputFunc toDiagnostics;

// "FILE:LINE: what" (or "FILE: what" when line is 0).
void KVE_Diagnose(const char* file, int line, const char* what);
// The same, placed at the script line running now; without a running script
// at file (when given) or with no place at all.
void KVE_DiagnoseHere(const char* what, const char* file = nullptr);
// Everything worth saying about a script text just loaded or refreshed under
// signature: the checker's findings and the operand notes, in line order.
void KVE_DiagnoseScriptText(const char* signature, const char* text);
// A file the engine looked for and did not find; what names the kind of file
// ("model", "sound", ...) and tried the path or paths looked at.
void KVE_DiagnoseMissingFile(const char* what, const char* name, const char* tried);
// An image that could not be used as a texture: missing, or there but not a
// picture the player can decode. path is the file looked at.
void KVE_DiagnoseImageFile(const char* path);

// The scripts a game folder can reach, named relative to it, in the order
// they are found: the game script, then the load script of every level
// entered and every file attached by a "script" line, where the line writes
// the name out. Files that are named but cannot be read go to missing; names
// that lead outside the game folder (absolute, or with a ".." part) are not
// read and go to outside.
std::vector<std::string> KVE_ReachableScripts(const char* gameFolder, std::vector<std::string>* missing,
                                              std::vector<std::string>* outside);
