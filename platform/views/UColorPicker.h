#pragma once

// The colour picker: a modal dialog of the program's own that shows the colour being made
// above the one it started from, with its red, green and blue parts (0 to 255) in three
// fields. OK takes the colour; Cancel, Escape or the close box leave it. A part that is not
// a number from 0 to 255 keeps the dialog open with a beep and that field selected.

#include <string>

#include "platform/views/LPane.h"

class UColorPicker {
public:
    static constexpr PaneIDT kWindowID = FOUR_CHAR_CODE("cpik");
    static constexpr PaneIDT kPromptID = FOUR_CHAR_CODE("prmt");
    static constexpr PaneIDT kSwatchID = FOUR_CHAR_CODE("swch");
    static constexpr PaneIDT kRedFieldID = FOUR_CHAR_CODE("red ");
    static constexpr PaneIDT kGreenFieldID = FOUR_CHAR_CODE("gren");
    static constexpr PaneIDT kBlueFieldID = FOUR_CHAR_CODE("blue");
    static constexpr PaneIDT kOKButtonID = FOUR_CHAR_CODE("ok  ");
    static constexpr PaneIDT kCancelButtonID = FOUR_CHAR_CODE("cncl");

    // Runs the picker with its top left at inWhere in global coordinates ((0, 0): centred
    // on the main screen), the prompt (UTF-8) and the colour to start from. True, with the
    // chosen colour, when the user confirmed; false (outColor untouched) otherwise, also
    // when no application runs the events. A part the user left as it was keeps all 16
    // bits of the colour it started from.
    static bool GetColor(Point inWhere, const std::string& inPrompt, const RGBColor& inColor, RGBColor& outColor);
};
