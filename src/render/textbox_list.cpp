// The text-box list: boxes keyed by the script's ID, kept in the order they
// were first set, freed when the level is left.
#include "KVE.h"
#include "render/KVE_Fonts.h"

// Text boxes form a singly linked list behind baseTextBox, which holds no box itself. SetTextBox
// updates a box with the same ID in place, or appends a new one at the tail.
textbox_type baseTextBox = {};
textbox_type* textboxPtr = nullptr;

textbox_type* GetTextBoxByID(int ID) {
    // The shared textboxPtr is the cursor, so it is left at the match or null.
    for (textboxPtr = baseTextBox.next; textboxPtr; textboxPtr = textboxPtr->next)
        if (textboxPtr->ID == ID) return textboxPtr;
    return nullptr;
}

textbox_type* SetTextBox(int ID, const char* text, int left, int top, int right, int bottom) {
    if (!gCurFont) return nullptr;
    textbox_type* box = GetTextBoxByID(ID);
    if (!box) {
        box = new textbox_type{};
        textbox_type* last = &baseTextBox;
        while (last->next) last = last->next;
        last->next = box;
    }
    box->ID = ID;
    KVE_CopyString(box->string, text ? text : "");
    box->start_h = left;
    box->start_v = top;
    box->end_h = right;
    box->end_v = bottom;
    // Colour and font are copied from the current settings at this call.
    for (int i = 0; i < 4; ++i) box->colors[i] = gTextColor[i];
    box->theFont = gCurFont;
    return box;
}

void DisposeAllTextBoxes() {
    textbox_type* box = baseTextBox.next;
    while (box) {
        textbox_type* next = box->next;
        delete box;
        box = next;
    }
    // Clearing the link and cursor keeps neither pointing at freed boxes.
    baseTextBox.next = nullptr;
    textboxPtr = nullptr;
}

namespace {
void ResetTextBoxes() {
    DisposeAllTextBoxes();
    baseTextBox = textbox_type{};
}
KVE_ResetRegistration gResetTextBoxes(ResetTextBoxes);
}  // namespace
