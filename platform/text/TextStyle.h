#pragma once

// A style of the text layout service: what one run of text looks like. Sizes are in
// points, and a point is a pixel on the screen. Fixed-point values of the old interfaces
// are doubles here.

#include <cstdint>

#include "platform/text/TextFonts.h"
#include "platform/toolbox/Types.h"

class TextStyle {
public:
    TextFontID font = kTextInvalidFontID;  // kTextInvalidFontID: the default font
    double size = 12;                      // points
    double imposedWidth = 0;               // every glyph advances by this much when above 0
    double beforeShift = 0;                // extra space before each character (letter spacing)
    double afterShift = 0;                 // and after it
    bool bold = false;
    bool italic = false;
    bool condensed = false;
    bool extended = false;
    RGBColor color{0, 0, 0};

    // The face the style draws with: its font with the face flags applied.
    TextFontID ResolvedFont() const;
    // The height of the face's text above and below the baseline at this size, in pixels.
    void GetExtents(double* ascent, double* descent) const;
    // The height of the face's lowercase x at this size, in pixels.
    double GetXHeight() const;
};
