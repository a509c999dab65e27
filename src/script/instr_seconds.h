// Script times in seconds turned into the engine's whole milliseconds, for
// the particle and animation instructions.
#pragma once

// Seconds to whole milliseconds, truncated toward zero and kept within the
// range of a 32-bit count (not a number gives 0). Script times are read as
// floats and multiplied in float, whose rounding of the product gives the
// written value: 0.7 s is 700 ms, where the wider product 699.99998... of
// the same float would be cut to 699.
inline long KVE_SecondsToMs(float seconds) {
    const float ms = seconds * 1000.0f;
    if (!(ms == ms)) return 0;
    if (ms >= 2147483647.0f) return 2147483647L;
    if (ms <= -2147483648.0f) return -2147483647L - 1;
    return static_cast<long>(ms);
}
