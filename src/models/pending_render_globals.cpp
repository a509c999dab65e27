// Placeholder for the global fade of frame rendering until frame rendering
// defines it.
#include "models/KVE_Models.h"

__attribute__((weak)) float gAlpha = 1.0f;
