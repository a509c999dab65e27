// Script texts kept per file path, and the diagnostics of a script text
// given once: attaching the same unchanged script file to many objects
// reads and checks it once.
#pragma once

// As ReadScriptFile: 1 with the text, 0 when the file cannot be read, -1
// when it is too long. An unchanged file's text comes from the earlier read.
int ReadScriptFileKept(const char* path, char* text);

// KVE_DiagnoseScriptText, skipped when the same text under the same
// signature was diagnosed before with the same macros defined: the findings
// are the same and each was given already.
void KVE_DiagnoseScriptTextOnce(const char* signature, const char* text);

// The macro list was emptied: names it held are unknown words again.
void KVE_NoteMacrosDropped();
