// The CRC-32 used by PNG chunks: polynomial 0xEDB88320, table driven.
#include "render/KVE_Screenshot.h"

// A 256-entry table, built on first use, lets update_crc fold in one byte per lookup; crc wraps it
// with an all-ones start and a final inversion.
uint32_t crc_table[256];
int crc_table_computed = 0;

void make_crc_table() {
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        // Each entry is its byte after eight shift-and-xor steps.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        crc_table[n] = c;
    }
    crc_table_computed = 1;
}

uint32_t update_crc(uint32_t c, const unsigned char* buf, size_t len) {
    if (!crc_table_computed) make_crc_table();
    for (size_t n = 0; n < len; ++n) c = crc_table[(c ^ buf[n]) & 0xFF] ^ (c >> 8);
    return c;
}

uint32_t crc(const unsigned char* buf, size_t len) { return update_crc(0xFFFFFFFFu, buf, len) ^ 0xFFFFFFFFu; }
