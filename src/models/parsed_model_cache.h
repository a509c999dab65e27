// Parsed object models kept per model file path: an object made again from
// an unchanged file gets a copy of the model parsed before, with the same
// result and the same (absent) messages as reading the file again.
#pragma once

struct kvnmdl;

// Loads the model file at path into mdl as Load_Korvane_Mdl does; mdl's
// parent and next are kept. Only a load that said nothing (no console line,
// no dialog, no diagnostic) is kept for later; anything else is read from
// the file every time.
int LoadObjectModel(const char* path, kvnmdl* mdl);

// Copies a model made by the loader into to (fields at 0 but for parent and
// next, which are kept). 0 when the model is not shaped as the loader makes
// models; to is then untouched.
int CopyKorvaneMdl(const kvnmdl* from, kvnmdl* to);

// Drops every kept model.
void ForgetParsedModels();
