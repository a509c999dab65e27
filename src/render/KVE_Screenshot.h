// The screenshot writer: renders the current view again, reads it back and
// writes it as a PNG file of its own making (chunks with the PNG CRC-32,
// image data compressed with zlib's compress).
#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32 of the PNG format.
extern uint32_t crc_table[256];
extern int crc_table_computed;
void make_crc_table();
// Running CRC (start from all ones; invert at the end).
uint32_t update_crc(uint32_t c, const unsigned char* buf, size_t len);
// The CRC of a byte sequence.
uint32_t crc(const unsigned char* buf, size_t len);

// Set while the frame being drawn is a capture: the drawing then leaves the
// picture in the back buffer for read-back instead of presenting it.
extern int doScreenshot;

// Writes an image given as RGBA rows bottom-up (as the renderer reads them
// back) to a PNG file, top row first, RGB or RGBA (alphaChannel). Returns 1
// on success; 0 when the file cannot be created or written.
int WritePNGImage(const char* path, const unsigned char* rgbaBottomUp, int width, int height,
                  int alphaChannel);
// Renders one frame, reads the whole screen area back and writes it to
// fullPath. The supersampling and accumulation options are accepted and not
// used. A file that cannot be created is reported on the console channel.
// Returns 1 when the file was written.
int SaveScreenshotToPNG(const char* fullPath, int alphaChannel, int supersamplingAA, int numFSAA);
