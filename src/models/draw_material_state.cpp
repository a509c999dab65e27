// Material colours, emission and blending on the fixed-function pipeline.
#include <GL/gl.h>

#include "models/draw_material_state.h"
#include "shell/KVE_win_types.h"

void SetBlendingToMasking() { glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }

void ApplyMaterialColours(const kvnmtrl& mat) {
    glMaterialf(GL_FRONT, GL_SHININESS, mat.matShininess);
    glMaterialfv(GL_FRONT, GL_SPECULAR, mat.matSpecular);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, mat.matDiffuse);
    glMaterialfv(GL_FRONT, GL_AMBIENT, mat.matAmbient);
    const float emission[4] = {tintColor.x + mat.red + mat.matEmission[0] - 2.0f,
                               tintColor.y + mat.green + mat.matEmission[1] - 2.0f,
                               tintColor.z + mat.blue + mat.matEmission[2] - 2.0f,
                               gAlpha + mat.alpha + mat.matEmission[3] - 2.0f};
    glMaterialfv(GL_FRONT, GL_EMISSION, emission);
}

void ApplyMaterialBlending(const kvnmtrl& mat) {
    if (mat.transparencyMode == 1) {
        SetBlendingToMasking();
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
}

bool MaterialIsInvisible(const kvnmtrl& mat) { return mat.transparencyMode == 1 && mat.matDiffuse[3] <= 0.0f; }
