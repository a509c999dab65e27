// Drawing a posed model at an object's place.
#include <GL/gl.h>

#include "models/KVE_Models.h"
#include "models/draw_material_state.h"
#include "script/KVE_Scripts.h"

namespace {

// Depends on the caller having set the vertex array pointer and, for smooth shading, the normal
// array pointer.
void DrawMaterial(const kvnmdl* mdl, const kvnmtrl& mat, bool lux) {
    ApplyMaterialColours(mat);
    // With lux set, lighting is off, so the current colour rather than the material colours gives
    // the faces their colour.
    if (lux) glColor4f(mat.red, mat.green, mat.blue, mat.alpha);
    ApplyModelMaterialFill(mat);
    ApplyMaterialBlending(mat);
    // Texturing needs both a map type and UVs; otherwise the texture-coordinate array is switched
    // off so stale UVs are not read.
    if (!MaterialIsTextured(mat)) {
        glDisable(GL_TEXTURE_2D);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    } else {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, mat.materialTexture);
        glTexCoordPointer(2, GL_FLOAT, 0, mat.UVs);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    // Shade model 1 uses the per-vertex normal array in one draw call. Any other value draws
    // triangle by triangle with faceNormals, through glArrayElement on the current vertex array.
    if (mat.shadeModel == 1) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(3 * mat.numTriangles), GL_UNSIGNED_INT, mat.indices);
    } else {
        // Flat: one unturned face normal per triangle.
        glDisableClientState(GL_NORMAL_ARRAY);
        for (unsigned int t = 0; t < mat.numTriangles; ++t) {
            glBegin(GL_TRIANGLES);
            glNormal3fv(&mat.faceNormals[3 * t]);
            glArrayElement(static_cast<GLint>(mat.indices[3 * t]));
            glArrayElement(static_cast<GLint>(mat.indices[3 * t + 1]));
            glArrayElement(static_cast<GLint>(mat.indices[3 * t + 2]));
            glEnd();
        }
    }
    (void)mdl;
}

// Depth testing is off while drawing, so the skeleton shows through the mesh; it is switched on
// again at the end.
void DrawSkeleton(const kvnmdl* mdl) {
    // This runs after the model's matrix is popped, so tpos coordinates are used without the
    // object's translation and rotation.
    glDisable(GL_DEPTH_TEST);
    glColor4f(0.25f, 0.25f, 1.0f, 1.0f);
    glBegin(GL_LINES);
    for (unsigned int b = 0; b <= mdl->numBones; ++b) {
        const kvnbone& bone = mdl->bones[b];
        for (unsigned int s = 0; s < bone.numSubBones; ++s) {
            glVertex3f(bone.tpos.x, bone.tpos.y, bone.tpos.z);
            glVertex3f(bone.subBones[s]->tpos.x, bone.subBones[s]->tpos.y, bone.subBones[s]->tpos.z);
        }
    }
    glEnd();
    glPointSize(6.0f);
    glBegin(GL_POINTS);
    for (unsigned int b = 0; b <= mdl->numBones; ++b) {
        const kvnbone& bone = mdl->bones[b];
        // The bone whose address equals gSelBone is drawn red; all other bones are drawn blue.
        if (&bone == gSelBone)
            glColor4f(1, 0, 0, 1);
        else
            glColor4f(0, 0, 1, 1);
        glVertex3f(bone.tpos.x, bone.tpos.y, bone.tpos.z);
    }
    glEnd();
    glPointSize(1.0f);
    glEnable(GL_DEPTH_TEST);
}

}  // namespace

// Corners 0 to 3 and 4 to 7 form two loops, joined by the edges 0-4, 1-5, 2-6 and 3-7, for 12
// lines in all.
void DrawBox(const vector_type box[8]) {
    static const int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                      {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    glBegin(GL_LINES);
    for (const auto& e : kEdges) {
        glVertex3f(box[e[0]].x, box[e[0]].y, box[e[0]].z);
        glVertex3f(box[e[1]].x, box[e[1]].y, box[e[1]].z);
    }
    glEnd();
}

void Draw_Korvane_Mdl(kvnmdl* mdl, float xpos, float ypos, float zpos, float xang, float yang, float zang,
                      float unused, int dontDraw) {
    // Nothing is drawn and nothing is counted for a model being edited, one flagged dontDraw, or
    // one lacking bones or transformed vertices.
    if (!mdl || mdl->editing || dontDraw || !mdl->bones || !mdl->tva) return;
    gTrigsDrawn += mdl->numTriangles;
    glPushMatrix();
    glTranslatef(xpos, ypos, zpos);
    // OpenGL applies these in reverse, so vertices turn about x first, then z, then y.
    glRotatef(yang, 0, 1, 0);
    glRotatef(zang, 0, 0, 1);
    glRotatef(xang, 1, 0, 0);

    // Runs before the array pointers are taken from tva and tvertexNormals.
    PrepareModelDrawData(mdl);

    glVertexPointer(3, GL_FLOAT, 0, mdl->tva);
    glNormalPointer(GL_FLOAT, 0, mdl->tvertexNormals);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glColor4f(1, 1, 1, 1);
    const bool lux = mdl->parent && mdl->parent->lux;
    if (lux)
        glDisable(GL_LIGHTING);
    else
        glEnable(GL_LIGHTING);

    for (unsigned int m = 0; m < mdl->numMaterials; ++m) {
        const kvnmtrl& mat = mdl->materials[m];
        // Materials without triangles, and invisible ones, are skipped before any state is set for
        // them.
        if (mat.numTriangles == 0 || MaterialIsInvisible(mat)) continue;
        DrawMaterial(mdl, mat, lux);
    }

    // Fill mode, line width, texturing and the client arrays are reset so later drawing does not
    // inherit the last material's state.
    glPolygonMode(GL_FRONT, GL_FILL);
    glPopMatrix();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glLineWidth(1.0f);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);

    // The skeleton appears only in edit mode 2; boxes appear in every mode except 4, and only when
    // the model asks for them.
    if (editMode == 2) DrawSkeleton(mdl);
    glColor4f(1, 1, 1, 1);
    if (editMode != 4 && mdl->drawBoxes) DrawBox(mdl->bigBox);

    // Ends with depth testing, texturing and lighting on, whatever state drawing began with.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
}
