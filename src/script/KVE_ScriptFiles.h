// The one text file that a script works on with open, read, write and close.
#pragma once

#include <cstdio>

// The file that open opened, null when none is open.
extern FILE* scriptFP;
