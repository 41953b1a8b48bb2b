#pragma once

// One-line interface texts (button titles, captions, menu items) drawn through the text
// layout service in the theme's fonts, into the current port's local coordinates.

#include <string>
#include <string_view>

#include "platform/graphics/Theme.h"
#include "platform/text/TextStyle.h"

enum : SInt16 {
    teFlushDefault = 0,
    teCenter = 1,
    teFlushRight = -1,
    teFlushLeft = -2,
};

class UTextDrawing {
public:
    // The style of a theme font, in the given colour.
    static TextStyle ThemeStyle(ThemeFontID inFont, const RGBColor& inColor = RGBColor{0, 0, 0});
    static double MeasureText(std::u16string_view inText, const TextStyle& inStyle);
    // Height of a line of the style: ascent plus descent, rounded up.
    static SInt32 LineHeight(const TextStyle& inStyle);
    // Draws one line centred vertically in the box, placed by the justification, clipped to it.
    static void DrawWithJustification(std::u16string_view inText, const Rect& inBox, SInt16 inJust,
                                      const TextStyle& inStyle);
    // The text shortened in the middle with an ellipsis (U+2026) to fit inWidth pixels.
    static std::u16string TruncateMiddle(std::u16string_view inText, double inWidth, const TextStyle& inStyle);
    // The same at the end.
    static std::u16string TruncateEnd(std::u16string_view inText, double inWidth, const TextStyle& inStyle);
};
