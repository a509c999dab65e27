// The author's overlay of --overlay: a few figures of the running game drawn
// in the top-left corner over the picture.
#pragma once

extern bool gShowOverlay;  // set by --overlay

struct KVE_OverlayFigures {
    float fps;                // the engine's frame-rate measurement
    unsigned long frameMs;    // length of the last frame on the game clock
    long objects;             // objects in the object list
    unsigned long triangles;  // triangles drawn in the last frame (level and models)
};

constexpr int kOverlayLines = 4;
// The overlay's lines: "FPS 50.0", "MS 20", "OBJ 3", "TRI 120".
void KVE_FormatOverlay(const KVE_OverlayFigures& f, char lines[kOverlayLines][32]);
// Draws the overlay over the current frame of a screen of that size.
void KVE_DrawOverlay(const KVE_OverlayFigures& f, int screenWidth, int screenHeight);
