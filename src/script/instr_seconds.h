// Script times in seconds turned into the engine's whole milliseconds, for
// the particle and animation instructions.
#pragma once

// Seconds to whole milliseconds, truncated toward zero and kept within the
// range of a 32-bit count (not a number gives 0).
inline long KVE_SecondsToMs(double seconds) {
    const double ms = seconds * 1000.0;
    if (!(ms == ms)) return 0;
    if (ms >= 2147483647.0) return 2147483647L;
    if (ms <= -2147483648.0) return -2147483647L - 1;
    return static_cast<long>(ms);
}
