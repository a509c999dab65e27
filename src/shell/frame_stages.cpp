// The stages of one frame in their fixed order: clear, camera, the eight
// lights, the culling planes, fog, the level mesh through the culling tree,
// the scene objects (posed, and drawn when their box meets the view), the
// particles, the display objects in camera space over everything, and the
// text boxes in the 2D projection. DrawGLScene presents the result.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "models/KVE_Models.h"
#include "render/KVE_Fonts.h"
#include "render/KVE_LevelDraw.h"
#include "render/KVE_ModelBatch.h"
#include "script/KVE_Scripts.h"
#include "shell/KVE_Frame.h"
#include "shell/KVE_win_types.h"
#include "world/KVE_Culling.h"
#include "world/KVE_Mesh.h"
#include "world/KVE_Objects.h"
#include "world/object_prefetch.h"

float LightPositions[kNumLights][4];
float LightSpotDirections[kNumLights][3];
float fogColor[4] = {0.5f, 0.5f, 0.5f, 0.0f};
float gLineSize = 1.0f;
float gIsoSizes[4] = {-10.0f, 10.0f, -10.0f, 10.0f};
int gIsometricView = 0;
int gWireMesh = 0;
float gAlpha = 1.0f;

namespace {

void ResetFrameState() {
    std::memset(LightPositions, 0, sizeof LightPositions);
    std::memset(LightSpotDirections, 0, sizeof LightSpotDirections);
    // The renderer's own default spot direction.
    for (auto& d : LightSpotDirections) d[2] = -1.0f;
    const float fog[4] = {0.5f, 0.5f, 0.5f, 0.0f};
    std::memcpy(fogColor, fog, sizeof fogColor);
    gLineSize = 1.0f;
    const float iso[4] = {-10.0f, 10.0f, -10.0f, 10.0f};
    std::memcpy(gIsoSizes, iso, sizeof gIsoSizes);
    gIsometricView = 0;
    gWireMesh = 0;
    gAlpha = 1.0f;
}
KVE_ResetRegistration gResetFrame(ResetFrameState);

// Process start: the same values as after a reset.
struct FrameStateInit {
    FrameStateInit() { ResetFrameState(); }
} gFrameStateInit;

void ResetCurrentMaterial() {
    const float one[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, one);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, one);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, zero);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, zero);
}

void PlaceLights() {
    for (int k = 0; k < kNumLights; ++k) {
        glLightfv(GL_LIGHT0 + k, GL_POSITION, LightPositions[k]);
        glLightfv(GL_LIGHT0 + k, GL_SPOT_DIRECTION, LightSpotDirections[k]);
    }
}

void SetFog() {
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, fogColor);
    glFogf(GL_FOG_DENSITY, 1.0f);
    glHint(GL_FOG_HINT, GL_NICEST);
    glFogf(GL_FOG_START, gFogStart);
    glFogf(GL_FOG_END, gFogEnd);
    if (doFog)
        glEnable(GL_FOG);
    else
        glDisable(GL_FOG);
}

// The level's draw data is built when the mesh changes; each frame draws
// the triangles of the boxes the culling kept.
void DrawLevelMesh() {
    glColor4f(tintColor.x, tintColor.y, tintColor.z, gAlpha);
    if (editMode == 4) {
        MarkLevelTrianglesInView();
    } else {
        ClearLevelTriangleMarks();
        MarkAllTriangles(baseLT.next, 1);
    }
    glEnable(GL_LIGHTING);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_COLOR_MATERIAL);
    if (editMode != 4) {
        DrawWholeLevelMesh();
    } else if (const std::vector<AABB*>* boxes = CulledBoxes()) {
        DrawLevelMeshInBoxes(*boxes);
    } else {
        // No tree to draw through: the draw arrays of the marked triangles.
        MeshListToArray();
        DrawAllMeshMaterials();
    }
    glEnable(GL_COLOR_MATERIAL);
}

// Draws the objects whose HUD flag equals hud; scene objects are culled by
// their bounding box, display objects never. True when the walk passed over
// objects of the other kind.
bool DrawObjects(int hud) {
    if (!baseHuman) return false;
    bool passedOver = false;
    // In play mode the models go to GL in batches; the edit views draw each
    // model with its skeleton and box.
    static ModelDrawBatch batch;
    const bool batched = editMode == 4;
    // What posing and drawing read: the object's place and flags, its
    // model's boxes, planes and posing space (bone order, parents and
    // matrices), the root bone, and what the batch places. Only the flag
    // and the model pointer of an object that the walk passes over.
    KVE_ObjectWalkAhead ahead([hud, batched](const human_being* o, int distance) {
        if (distance == 3) {
            KVE_Prefetch(&o->mdl);
            KVE_Prefetch(&o->HUD);
            return;
        }
        if ((o->HUD != 0) != (hud != 0)) return;
        const kvnmdl* m = o->mdl;
        if (distance == 2) {
            // Place, angles, flags and mark, up to the weight.
            KVE_PrefetchRange(&o->xpos, offsetof(human_being, weight) + sizeof o->weight - offsetof(human_being, xpos));
            if (m) ModelDrawBatch::FetchAhead(m, 2);
        } else if (m && m->bones) {
            // Of the root bone, the lines posing and placing use: its
            // pivots, vertex list and pose, then its boxes (not its name or
            // its planes).
            const kvnbone* root = m->bones;
            KVE_PrefetchRange(root, offsetof(kvnbone, numSubBones));
            KVE_Prefetch(m->boneOrder);
            KVE_Prefetch(m->boneParents);
            KVE_Prefetch(m->boneMatrices);
            if (batched) ModelDrawBatch::FetchAhead(m, 1);
        }
    });
    for (humanPtr = baseHuman->next; humanPtr; humanPtr = humanPtr->next) {
        human_being* h = humanPtr;
        ahead.Ahead(h);
        if ((h->HUD != 0) != (hud != 0)) {
            passedOver = true;
            continue;
        }
        if (h->mdl) {
            PoseObjectModel2(h->mdl, h->xpos, h->ypos, h->zpos, h->xang, h->yang, h->zang, h->weight);
            const int dontDraw = hud ? 0 : CheckBoxWithPlanes(h->mdl->bigBox);
            if (batched)
                batch.Draw(h->mdl, h->xpos, h->ypos, h->zpos, h->xang, h->yang, h->zang, dontDraw);
            else
                Draw_Korvane_Mdl(h->mdl, h->xpos, h->ypos, h->zpos, h->xang, h->yang, h->zang, h->weight,
                                 dontDraw);
        }
        h->marked = 0;
    }
    humanPtr = baseHuman;
    if (batched) batch.Finish();
    return passedOver;
}

// True when there are display objects to draw.
bool DrawSceneObjects() {
    glLineWidth(gLineSize);
    SetBlendingToMasking();
    SortHumansForBlending();
    glColor4f(tintColor.x, tintColor.y, tintColor.z, gAlpha);
    glDisable(GL_COLOR_MATERIAL);
    return DrawObjects(0);
}

void DrawParticleStage() {
    glDepthMask(GL_FALSE);
    SetBlendingToMasking();
    ResetCurrentMaterial();
    glEnable(GL_BLEND);
    DrawParticleSystems();
    glEnable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

// The display objects; a world without any is not walked again.
void DrawDisplayObjects(bool any) {
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glLoadIdentity();
    if (any) DrawObjects(1);
}

void DrawTextStage() {
    SetStandardMatrix();
    glDisable(GL_CULL_FACE);
    glEnable(GL_COLOR_MATERIAL);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    Set2DProjectionMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    DrawAllTextBoxes();
}

}  // namespace

void SetDefaultLightPositions() {
    LightPositions[0][0] = 0.0f;
    LightPositions[0][1] = 0.0f;
    LightPositions[0][2] = 1.0f;
    LightPositions[0][3] = 0.0f;
}

void DrawFrameStages() {
    glClearColor(backCol.x, backCol.y, backCol.z, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SetStandardMatrix();
    PlaceLights();
    RecalculatePlanes();
    ResetCurrentMaterial();
    SetFog();

    glLineWidth(1.0f);
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    SetBlendingToMasking();
    if (editMode == 4) glEnable(GL_CULL_FACE);

    DrawLevelMesh();
    const bool display = DrawSceneObjects();
    DrawParticleStage();
    DrawDisplayObjects(display);
    DrawTextStage();

    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    Set3DProjectionMatrix();
    SetStandardMatrix();
}

void GetScreenCoordFrom3DPoint(vector_type pt, int* h, int* v) {
    GLint viewport[4];
    GLdouble modelview[16], projection[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    GLdouble wx = 0, wy = 0, wz = 0;
    const bool projected = gluProject(pt.x, pt.y, pt.z, modelview, projection, viewport, &wx, &wy, &wz) == GL_TRUE;
    wy = (double)viewport[3] - wy;
    // A point on the eye plane cannot be projected, and a point with a
    // coordinate that is not a number has no place at all: both are reported
    // off screen. Far points are clamped, so that the integers stay defined.
    if (!projected || std::isnan(wx) || std::isnan(wy)) wx = wy = -kScreenCoordLimit;
    if (h) *h = (int)std::clamp(wx, -kScreenCoordLimit, kScreenCoordLimit);
    if (v) *v = (int)std::clamp(wy, -kScreenCoordLimit, kScreenCoordLimit);
}

void LoadPerspectiveProjection() {
    int width = screenRect.right - screenRect.left;
    int height = screenRect.bottom - screenRect.top;
    if (height <= 0) height = 1;
    if (width <= 0) width = 1;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(gFOV, (double)width / (double)height, (double)0.005f, 1000.0);
    glGetFloatv(GL_PROJECTION_MATRIX, Matrix_3D);
    glMatrixMode(GL_MODELVIEW);
    gIsometricView = 0;
}

void LoadOrthographicProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(gIsoSizes[0], gIsoSizes[1], gIsoSizes[2], gIsoSizes[3], -0.05, 1000.0);
    glGetFloatv(GL_PROJECTION_MATRIX, Matrix_3D);
    glMatrixMode(GL_MODELVIEW);
    gIsometricView = 1;
}
