// Drawing the level mesh's materials from the level draw arrays.
#include <GL/gl.h>

#include "models/KVE_Models.h"
#include "models/draw_material_state.h"
#include "world/KVE_Mesh.h"

namespace {
bool AnyTexture(const unsigned int* textures, unsigned int count) {
    for (unsigned int t = 0; t < count; ++t)
        if (textures[t]) return true;
    return false;
}
}  // namespace

bool ApplyLevelMaterialState(const kvnmtrl& mat) {
    if (mat.matDiffuse[3] == 0.0f && mat.transparencyMode == 1) return false;
    ApplyMaterialColours(mat);
    if (mat.wireSize > 0.0f) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glLineWidth(mat.wireSize);
    } else {
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    ApplyMaterialBlending(mat);
    // Level materials carry one u, v pair per triangle corner, so the
    // coordinates are given corner by corner, never through an array.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (mat.mapType) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, mat.materialTexture);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    return true;
}

void DrawLevelTriangle(const kvnmtrl& mat, const unsigned int* indices, const float* uv, const float* faceNormal,
                       const unsigned int* ownTexture) {
    if (ownTexture) {
        if (*ownTexture) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, *ownTexture);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
    }
    glBegin(GL_TRIANGLES);
    if (mat.shadeModel == 0 && faceNormal) glNormal3fv(faceNormal);
    for (int c = 0; c < 3; ++c) {
        if (uv) glTexCoord2f(uv[2 * c], uv[2 * c + 1]);
        glArrayElement(static_cast<GLint>(indices[c]));
    }
    glEnd();
}

void MaterialToRenderer(kvnmtrl* mat, int unused) {
    if (!mat || !ApplyLevelMaterialState(*mat)) return;
    if (!gMeshVertexArray || !gMeshVertexNormalArray || mat->numTriangles == 0 || !mat->indices) return;
    glVertexPointer(3, GL_FLOAT, 0, gMeshVertexArray);
    glNormalPointer(GL_FLOAT, 0, gMeshVertexNormalArray);
    glEnableClientState(GL_VERTEX_ARRAY);
    if (mat->shadeModel == 1)
        glEnableClientState(GL_NORMAL_ARRAY);
    else
        glDisableClientState(GL_NORMAL_ARRAY);

    // Triangles read with a texture of their own (Roverude sections, the
    // importers) show it when the material has none, so a textured floor is
    // not drawn blank.
    const unsigned int* own = mat->mapType ? nullptr : mat->triangleTextures;
    if (own && !AnyTexture(own, mat->numTriangles)) own = nullptr;
    if (!mat->mapType && mat->shadeModel != 0 && !own) {
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(3 * mat->numTriangles), GL_UNSIGNED_INT, mat->indices);
        return;
    }
    for (unsigned int t = 0; t < mat->numTriangles; ++t) {
        DrawLevelTriangle(*mat, &mat->indices[3 * t], mat->UVs ? &mat->UVs[6 * t] : nullptr,
                          mat->faceNormals ? &mat->faceNormals[3 * t] : nullptr, own ? &own[t] : nullptr);
    }
    if (own) glDisable(GL_TEXTURE_2D);
}

void DrawAllMeshMaterials() {
    for (int m = 0; m < gNumMaterials; ++m) MaterialToRenderer(&gMaterials[m], 0);
}
