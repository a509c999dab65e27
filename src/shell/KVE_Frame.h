// The stages of one frame (clear, camera, lights, culling planes, fog, level
// mesh, scene objects, particles, display objects, text boxes) and the
// light, fog and projection state that the appearance instructions change.
#pragma once

#include "KVE.h"

constexpr int kNumLights = 8;

// Light positions (x, y, z, w) and spot directions, world coordinates.
extern float LightPositions[kNumLights][4];
extern float LightSpotDirections[kNumLights][3];
// Fog colour (the alpha stays as it starts).
extern float fogColor[4];
// Line width of the objects.
extern float gLineSize;
// Orthographic view bounds: left, right, bottom, top.
extern float gIsoSizes[4];
extern int gIsometricView;
// The whole scene is drawn as wire frame.
extern int gWireMesh;

// Light 0 becomes a directional light along +z (engine start).
void SetDefaultLightPositions();
// Everything DrawGLScene draws before the buffers are presented, leaving the
// 3D projection and the camera loaded. Skipped by the caller while a level
// change is pending.
void DrawFrameStages();
// Projects a world point to window coordinates with the current matrices;
// v counts down from the top edge. Coordinates are clamped to
// +-kScreenCoordLimit; a point that cannot be projected (on the eye plane, or
// not a number) gives -kScreenCoordLimit for both, off every window.
constexpr double kScreenCoordLimit = 1000000.0;
void GetScreenCoordFrom3DPoint(vector_type pt, int* h, int* v);
// Loads a perspective projection of gFOV degrees for the screen's aspect and
// keeps it in Matrix_3D (the fov instruction).
void LoadPerspectiveProjection();
// The same with the orthographic bounds gIsoSizes (the ortho instruction).
void LoadOrthographicProjection();

// Drawing of the particle systems (provided by the particle code).
void DrawParticleSystems();
