// Material colours, emission and blending on the fixed-function pipeline.
#include <GL/gl.h>

#include "models/draw_material_state.h"
#include "shell/KVE_win_types.h"

// Blends by source alpha: the result is source times alpha plus destination times (1 - alpha).
void SetBlendingToMasking() { glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }

void ApplyMaterialColours(const kvnmtrl& mat) {
    glMaterialf(GL_FRONT, GL_SHININESS, mat.matShininess);
    glMaterialfv(GL_FRONT, GL_SPECULAR, mat.matSpecular);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, mat.matDiffuse);
    glMaterialfv(GL_FRONT, GL_AMBIENT, mat.matAmbient);
    float emission[4];
    MaterialEmission(mat, emission);
    glMaterialfv(GL_FRONT, GL_EMISSION, emission);
}

void MaterialEmission(const kvnmtrl& mat, float emission[4]) {
    // The tint and the material colour each add their distance from 1. With tint 1 and colour 1
    // the emission equals matEmission, and with tint 0.5 it drops by 0.5.
    emission[0] = tintColor.x + mat.red + mat.matEmission[0] - 2.0f;
    emission[1] = tintColor.y + mat.green + mat.matEmission[1] - 2.0f;
    emission[2] = tintColor.z + mat.blue + mat.matEmission[2] - 2.0f;
    emission[3] = gAlpha + mat.alpha + mat.matEmission[3] - 2.0f;
}

void ApplyModelMaterialFill(const kvnmtrl& mat) {
    if (mat.wireSize <= 0.0f) {
        glPolygonMode(GL_FRONT, GL_FILL);
    } else {
        glPolygonMode(GL_FRONT, GL_LINE);
        glLineWidth(mat.wireSize);
    }
}

void ApplyMaterialBlending(const kvnmtrl& mat) {
    // Only transparency mode 1 blends. Every other mode switches blending off, so state from an
    // earlier material never carries over.
    if (mat.transparencyMode == 1) {
        SetBlendingToMasking();
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
}

// A material counts as invisible only when it blends and its diffuse alpha is zero or below.
bool MaterialIsInvisible(const kvnmtrl& mat) { return mat.transparencyMode == 1 && mat.matDiffuse[3] <= 0.0f; }
