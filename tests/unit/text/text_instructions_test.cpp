// The script side of text: buildfont, font, textcol and text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "KVE.h"
#include "engine_fixture.h"
#include "render/KVE_Fonts.h"
#include "script/KVE_Scripts.h"

namespace {

void Exec(void (*handler)(char*, char*), const std::string& parms) {
    char text[kLineParmsSize];
    KVE_CopyString(text, parms.c_str());
    handler(text, nullptr);
}

// baseTextBox is a list head that holds no box, so counting starts at its next.
int CountBoxes() {
    int n = 0;
    for (textbox_type* b = baseTextBox.next; b; b = b->next) ++n;
    return n;
}

class TextInstructionTest : public kvetest::EngineTest {};

// Building the same name and size twice adds one font only. font then matches the name followed
// directly by the size, as in "Arial12".
TEST_F(TextInstructionTest, BuildfontAndFontChooseByExactSignature) {
    Exec(kveinstr_buildfont, "\"Arial\",12");
    Exec(kveinstr_buildfont, "\"Arial\",12");
    ASSERT_NE(baseFont.next, nullptr);
    EXPECT_EQ(baseFont.next->next, nullptr);
    EXPECT_EQ(gCurFont, nullptr);  // building does not choose

    Exec(kveinstr_font, "\"Arial\"");  // the size belongs to the signature
    EXPECT_EQ(gCurFont, nullptr);
    Exec(kveinstr_font, "\"Arial12\"");
    EXPECT_EQ(gCurFont, baseFont.next);
    Exec(kveinstr_font, "\"Courier99\"");  // no match leaves the font as it is
    EXPECT_EQ(gCurFont, baseFont.next);

    // No operands, an unquoted name, a missing size, a non-numeric size and an empty name each
    // leave the font list at one entry.
    for (const char* bad : {"", "Arial,12", "\"Arial\"", "\"Arial\",x", "\"\",12"}) {
        SCOPED_TRACE(bad);
        Exec(kveinstr_buildfont, bad);
    }
    EXPECT_EQ(baseFont.next->next, nullptr);
}

TEST_F(TextInstructionTest, TextDoesNothingUntilAFontIsChosen) {
    KVE_CopyString(gScriptVars.strings[0], "hi");
    // gCurFont is still null here, so text adds no box.
    Exec(kveinstr_textbox, "5,1,10,10,200,40");
    EXPECT_EQ(CountBoxes(), 0);
}

TEST_F(TextInstructionTest, TextKeepsOneBoxPerID) {
    Exec(kveinstr_buildfont, "\"Arial\",12");
    Exec(kveinstr_font, "\"Arial12\"");
    KVE_CopyString(gScriptVars.strings[0], "first");
    KVE_CopyString(gScriptVars.strings[2], "third");
    // A second text with ID 5 updates the same box, giving it the string, corners and color
    // current at that call. Corners are truncated toward zero, so 10.9 becomes 10 and -3.7 becomes
    // -3.
    Exec(kveinstr_textbox, "5,1,10,10,200,40");
    Exec(kveinstr_textcol, "1,0,0,0.5");
    Exec(kveinstr_textbox, "5,3,10.9,-3.7,200,40");
    ASSERT_EQ(CountBoxes(), 1);
    textbox_type* box = baseTextBox.next;
    EXPECT_EQ(box->ID, 5);
    EXPECT_STREQ(box->string, "third");
    EXPECT_EQ(box->start_h, 10);  // truncated toward zero
    EXPECT_EQ(box->start_v, -3);
    EXPECT_EQ(box->end_h, 200);
    EXPECT_EQ(box->end_v, 40);
    EXPECT_FLOAT_EQ(box->colors[1], 0.0f);
    EXPECT_FLOAT_EQ(box->colors[3], 0.5f);
    EXPECT_EQ(box->theFont, gCurFont);
}

TEST_F(TextInstructionTest, EmptyOperandsComeFromTheRegisters) {
    Exec(kveinstr_buildfont, "\"Arial\",12");
    Exec(kveinstr_font, "\"Arial12\"");
    gScriptVars.floats[0] = 0.25;
    gScriptVars.floats[1] = 0.5;
    gScriptVars.floats[2] = 0.75;
    gScriptVars.floats[3] = 1.0;
    // Empty textcol operands take the four float registers in order.
    Exec(kveinstr_textcol, "");
    EXPECT_FLOAT_EQ(gTextColor[0], 0.25f);
    EXPECT_FLOAT_EQ(gTextColor[2], 0.75f);

    gScriptVars.ints[0] = 9;  // ID
    gScriptVars.ints[1] = 2;  // string register
    KVE_CopyString(gScriptVars.strings[1], "from s2");
    gScriptVars.floats[0] = 1.5;
    gScriptVars.floats[1] = 2.5;
    gScriptVars.floats[2] = 300;
    gScriptVars.floats[3] = 400;
    // Empty operands take the ID from ints[0], the string register from ints[1] and the corners
    // from floats[0..3]. The corners are truncated, so 1.5 becomes 1 and 2.5 becomes 2.
    Exec(kveinstr_textbox, "");
    textbox_type* box = GetTextBoxByID(9);
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->string, "from s2");
    EXPECT_EQ(box->start_h, 1);
    EXPECT_EQ(box->start_v, 2);
    EXPECT_EQ(box->end_h, 300);
    EXPECT_EQ(box->end_v, 400);
}

// Register numbers and corners that do not fit stay inside the bank and the
// int range.
TEST_F(TextInstructionTest, OutOfRangeOperandsStayInBounds) {
    Exec(kveinstr_buildfont, "\"Arial\",12");
    Exec(kveinstr_font, "\"Arial12\"");
    KVE_CopyString(gScriptVars.strings[0], "s1");
    // String registers 17, 0 and -5 each fall back to register 1 ("s1"). The corners of case 4
    // test clamping: 1e30 becomes INT_MAX, -1e30 becomes INT_MIN and nan becomes 0.
    struct Case {
        const char* parms;
        int id;
    } cases[] = {
        {"1,17,0,0,10,10", 1},
        {"2,0,0,0,10,10", 2},
        {"3,-5,0,0,10,10", 3},
        {"4,1,1e30,-1e30,nan,inf", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parms);
        Exec(kveinstr_textbox, c.parms);
        textbox_type* box = GetTextBoxByID(c.id);
        ASSERT_NE(box, nullptr);
        EXPECT_STREQ(box->string, "s1");
    }
    textbox_type* box = GetTextBoxByID(4);
    EXPECT_EQ(box->start_h, 2147483647);
    EXPECT_EQ(box->start_v, -2147483647 - 1);
    EXPECT_EQ(box->end_h, 0);
}

}  // namespace
