#pragma once

// The help-tag service: one small explanation at a time for a rectangle of the screen. The
// program's help-tag attachments decide when and what; this keeps the tag that is up and the
// delay the user set, and draws the tag over the window under its rectangle: a pale yellow
// box with a thin border, beside the rectangle and kept inside the window. The window draws
// the tag after its panes each time it redraws a part the tag covers; taking the tag down
// makes the window redraw what it covered.

#include <string>
#include <vector>

#include "platform/graphics/Region.h"
#include "platform/toolbox/Types.h"

class LWindow;

struct HelpTagContent {
    std::string text;
    Rect hotRect{};   // global coordinates
    SInt16 side = 0;  // 0: the default side (below); kOtherSide: to the right
};

class UHelpTag {
public:
    static constexpr SInt16 kOtherSide = 13;
    static constexpr SInt32 kMaxTextWidth = 300;  // longer texts wrap

    // Shows a tag (an empty text shows nothing); replaces the one that is up.
    static void Show(const std::string& inText, const Rect& inHotRect, SInt16 inSide);
    static void Hide();
    static bool IsShowing();
    static const HelpTagContent& Current();
    // How long the mouse rests before a tag: milliseconds, or (negative) microseconds.
    static SInt32 GetDelay();
    static void SetDelay(SInt32 inDelay);

    // The tag's box in the port of the window it is drawn over; false when no tag is drawn
    // over that window.
    static bool GetFrame(const LWindow& inWindow, Rect& outFrame);
    // Called by a window after it drew the region: draws the tag again when it lies over a
    // part of it, and adds the tag's box to the region to be shown.
    static void DrawOver(LWindow& inWindow, Region& ioDrawn);

    // The lines of a text wrapped at kMaxTextWidth (a word too long for a line is cut).
    static std::vector<std::u16string> WrapText(const std::string& inText);
    // Where a tag of that size goes for a hot rectangle, both in port coordinates of a
    // window whose port is inBounds.
    static Rect PlaceTag(SInt32 inWidth, SInt32 inHeight, const Rect& inHot, SInt16 inSide, const Rect& inBounds);
};
