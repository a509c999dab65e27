// Field splitting and number parsing shared by the text readers of the level
// mesh and the importers. Numbers are read like "%d" / "%f" (a leading number,
// the rest of the field ignored) but must be finite and fit their type.
#pragma once

#include <string>
#include <vector>

#include <cstdio>

// Reads one line with Read1Line; a last line that ends without a line end
// still counts. False at the end of the file.
bool ReadTextLine(FILE* f, char* buffer);

// Splits a line at tabs and spaces (and, when commas is set, at commas).
std::vector<std::string> SplitFields(const char* line, bool commas = false);
bool ParseIntField(const std::string& field, int* out);
bool ParseFloatField(const std::string& field, float* out);

// The line forms that the Roverude mesh and model readers share: a triangle
// line begins with three vertex numbers, a UV line is a vertex number and its
// u and v. False when the line does not begin that way.
bool ParseTriangleLine(const char* line, int n[3]);
bool ParseUVLine(const char* line, int* n, float* u, float* v);
