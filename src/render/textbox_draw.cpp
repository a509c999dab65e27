// Drawing the text boxes over the finished 3D scene: unlit, without depth
// test, each box from its insertion point in its own colour and font.
#include <GL/gl.h>

#include "render/KVE_Fonts.h"

void DrawAllTextBoxes() {
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    for (textboxPtr = baseTextBox.next; textboxPtr; textboxPtr = textboxPtr->next) {
        gInsertionPoint_h = textboxPtr->start_h;
        gInsertionPoint_v = textboxPtr->start_v;
        glColor4fv(textboxPtr->colors);
        KVEDrawString(textboxPtr->string, textboxPtr->theFont, textboxPtr->end_h, textboxPtr->end_v);
    }
}
