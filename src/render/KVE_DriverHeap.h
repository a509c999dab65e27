// How the C library keeps the memory that the GL driver frees every frame.
#pragma once

// The software GL driver copies the vertices of every draw call into upload
// buffers and frees them once the frame is drawn. With the C library's
// default settings a frame whose vertices pass its trim threshold hands that
// memory back to the system at the end of the frame and takes fresh pages,
// each cleared by the kernel, in the next one; a world of many objects paid
// for that in every frame. This keeps up to 64 MiB of freed memory in the
// process and takes blocks under 32 MiB from the heap, so the driver's
// buffers reuse the same memory frame after frame. Called once the drawing
// context exists; later calls change nothing.
void KeepDriverHeap();
