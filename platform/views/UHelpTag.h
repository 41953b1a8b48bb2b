#pragma once

// The help-tag service: one small explanation at a time for a rectangle of the screen. The
// program's help-tag attachments decide when and what; this keeps the tag that is up and the
// delay the user set. The tag is not painted by the display layer yet: callers and tests read
// what is up through Current.

#include <string>

#include "platform/toolbox/Types.h"

struct HelpTagContent {
    std::string text;
    Rect hotRect{};  // global coordinates
    SInt16 side = 0;  // 0: the default side
};

class UHelpTag {
public:
    // Shows a tag (an empty text shows nothing); replaces the one that is up.
    static void Show(const std::string& inText, const Rect& inHotRect, SInt16 inSide);
    static void Hide();
    static bool IsShowing();
    static const HelpTagContent& Current();
    // How long the mouse rests before a tag: milliseconds, or (negative) microseconds.
    static SInt32 GetDelay();
    static void SetDelay(SInt32 inDelay);
};
