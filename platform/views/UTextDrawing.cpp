/*
 * Measures, draws and shortens single pieces of UTF-16 text through a TextLayout made afresh for
 * each call, so no state is kept between calls. Callers get a style, often from ThemeStyle, and
 * pass the same one to measuring and drawing so that the widths agree.
 */
#include "platform/views/UTextDrawing.h"

#include <cmath>

#include "platform/text/TextFonts.h"
#include "platform/text/TextLayout.h"
#include "platform/toolbox/PString.h"

namespace {

void Bind(TextLayout& ioLayout, std::u16string_view inText, const TextStyle& inStyle) {
    ioLayout.SetTextPointerLocation(reinterpret_cast<const UniChar*>(inText.data()), 0, SInt32(inText.size()));
    ioLayout.SetRunStyle(&inStyle, 0, -1);
}

}  // namespace

TextStyle UTextDrawing::ThemeStyle(ThemeFontID inFont, const RGBColor& inColor) {
    Str255 name;
    SInt16 size = 13;
    UInt8 face = 0;
    TextStyle style;
    // If either lookup fails, the style keeps TextStyle's own default font.
    if (GetThemeFont(inFont, 0, name, &size, &face) == noErr) {
        TextFontID id;
        if (FindFontFromName(PStringView(name), &id) == noErr) style.font = id;
    }
    style.size = size;
    style.bold = (face & kFaceBold) != 0;
    style.color = inColor;
    return style;
}

double UTextDrawing::MeasureText(std::u16string_view inText, const TextStyle& inStyle) {
    if (inText.empty()) return 0;
    TextLayout layout;
    Bind(layout, inText, inStyle);
    return layout.MeasureWidth(0, -1);
}

SInt32 UTextDrawing::LineHeight(const TextStyle& inStyle) {
    // DejaVu and Liberation faces: ascent and descent together are about 1.17 em.
    return SInt32(std::ceil(inStyle.size * 1.17));
}

void UTextDrawing::DrawWithJustification(std::u16string_view inText, const Rect& inBox, SInt16 inJust,
                                         const TextStyle& inStyle) {
    if (inText.empty()) return;
    TextLayout layout;
    Bind(layout, inText, inStyle);
    const double width = layout.MeasureWidth(0, -1);
    double x = inBox.left;
    // Any other justification starts at the left edge. Centred text wider than its box sticks out
    // on both sides.
    if (inJust == teCenter)
        x = inBox.left + std::floor((inBox.right - inBox.left - width) / 2);
    else if (inJust == teFlushRight)
        x = inBox.right - width;
    // The baseline sits so that a line of the style is centred in the box.
    const double lineHeight = inStyle.size * 1.17;
    // The baseline lies 0.93 em below the line's top. For size 10 in a box 20 high at top 0, 4.15
    // + 9.3 is floored to 13.
    const double y = std::floor(inBox.top + (inBox.bottom - inBox.top - lineHeight) / 2 + inStyle.size * 0.93);
    layout.DrawText(0, -1, x, y, &inBox);
}

std::u16string UTextDrawing::TruncateMiddle(std::u16string_view inText, double inWidth, const TextStyle& inStyle) {
    if (MeasureText(inText, inStyle) <= inWidth) return std::u16string(inText);
    // Drop characters from the middle until the two halves and the ellipsis fit.
    size_t keep = inText.size();
    while (keep > 0) {
        --keep;
        // The head gets the odd character: with 5 kept, "abcdefgh" becomes "abc…gh". Each step
        // drops one and measures again, so long texts cost many layouts.
        const size_t head = (keep + 1) / 2, tail = keep / 2;
        std::u16string candidate(inText.substr(0, head));
        candidate += u'\u2026';
        candidate += inText.substr(inText.size() - tail);
        if (MeasureText(candidate, inStyle) <= inWidth) return candidate;
    }
    return u"\u2026";
}

std::u16string UTextDrawing::TruncateEnd(std::u16string_view inText, double inWidth, const TextStyle& inStyle) {
    if (MeasureText(inText, inStyle) <= inWidth) return std::u16string(inText);
    size_t keep = inText.size();
    while (keep > 0) {
        --keep;
        std::u16string candidate(inText.substr(0, keep));
        candidate += u'\u2026';
        if (MeasureText(candidate, inStyle) <= inWidth) return candidate;
    }
    // Reached when even the ellipsis alone is too wide; it is returned anyway, so the result may
    // exceed inWidth.
    return u"\u2026";
}
