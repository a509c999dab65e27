// The OpenGL state set once at start, the two projection matrices the
// drawing switches between, the camera matrix, and the frame: cleared to the
// background colour, seen from the camera, presented.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstring>

#include "render/KVE_DriverHeap.h"
#include "render/KVE_Screenshot.h"
#include "shell/KVE_Frame.h"
#include "shell/KVE_win_types.h"

float Matrix_2D[16];
float Matrix_3D[16];
float gFOV = 90.0f;
float LightAmbient[4] = {0.4f, 0.4f, 0.4f, 1.0f};
float LightDiffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
float LightSpecular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
vector_type backCol = {0.0f, 0.0f, 0.0f};

namespace {
// The near plane is the single-precision 0.005 widened to double.
constexpr double kNearPlane = (double)0.005f;
constexpr double kFarPlane = 1000.0;

void ResetDrawState() {
    std::memset(Matrix_2D, 0, sizeof Matrix_2D);
    std::memset(Matrix_3D, 0, sizeof Matrix_3D);
    gFOV = 90.0f;
    backCol = {0.0f, 0.0f, 0.0f};
}
KVE_ResetRegistration gResetDraw(ResetDrawState);
}  // namespace

void BuildProjectionMatrices(int width, int height, float m2d[16], float m3d[16]) {
    if (height == 0) height = 1;
    if (width == 0) width = 1;
    // Orthographic: x from 0 to width, y from 0 at the top to height at the
    // bottom, z from -1 to 1.
    const double l = 0, r = width, b = height, t = 0, n = -1, f = 1;
    std::memset(m2d, 0, 16 * sizeof(float));
    m2d[0] = (float)(2.0 / (r - l));
    m2d[5] = (float)(2.0 / (t - b));
    m2d[10] = (float)(-2.0 / (f - n));
    m2d[12] = (float)(-(r + l) / (r - l));
    m2d[13] = (float)(-(t + b) / (t - b));
    m2d[14] = (float)(-(f + n) / (f - n));
    m2d[15] = 1.0f;
    // Perspective with the vertical field of view gFOV.
    const double aspect = (double)width / (double)height;
    const double cot = 1.0 / std::tan((double)gFOV * 3.14159265358979323846 / 360.0);
    std::memset(m3d, 0, 16 * sizeof(float));
    m3d[0] = (float)(cot / aspect);
    m3d[5] = (float)cot;
    m3d[10] = (float)((kFarPlane + kNearPlane) / (kNearPlane - kFarPlane));
    m3d[11] = -1.0f;
    m3d[14] = (float)(2.0 * kFarPlane * kNearPlane / (kNearPlane - kFarPlane));
}

void ReSizeGLScene(tagRECT rect, int flag) {
    const int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    if (height == 0) height = 1;
    if (flag == 0)
        glViewport(0, 0, width, height);
    else
        glViewport(rect.left, rect.top, rect.right, rect.bottom);
    BuildProjectionMatrices(width, height, Matrix_2D, Matrix_3D);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(Matrix_3D);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

int InitGL() {
    glEnable(GL_TEXTURE_2D);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBlendFunc(GL_ONE, GL_ONE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_AMBIENT, LightAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, LightDiffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, LightSpecular);
    glCullFace(GL_BACK);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    KeepDriverHeap();
    return 1;
}

void SetStandardMatrix() {
    glLoadIdentity();
    glRotatef(zangle, 0.0f, 0.0f, 1.0f);
    glRotatef(updownangle, 1.0f, 0.0f, 0.0f);
    glRotatef(viewangle, 0.0f, 1.0f, 0.0f);
    glTranslatef(-playerPos.x, -(playerPos.y + 1.0f), -playerPos.z);
}

void Set2DProjectionMatrix() {
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(Matrix_2D);
    glMatrixMode(GL_MODELVIEW);
}

void Set3DProjectionMatrix() {
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(Matrix_3D);
    glMatrixMode(GL_MODELVIEW);
}

int DrawGLScene() {
    // Nothing is drawn while a level change is in progress.
    if (levelChanged) return 1;

    DrawFrameStages();
    KVE_DrawOverlayIfShown();

    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    Set3DProjectionMatrix();
    SetStandardMatrix();
    glFlush();
    // A capture reads the picture back from the back buffer: keep it there.
    if (!doScreenshot) SwapGLBuffers();
    doScreenshot = 0;
    ++gNumFrames;
    return 1;
}
