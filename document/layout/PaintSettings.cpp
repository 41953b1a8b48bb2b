/*
 * Turns the style system's colour values into RGB for drawing and answers the print questions from
 * one shared flag and the preferences. ResolveColor and TextColor call each other: currentColor
 * resolves to the node's text colour, and TextColor refuses a currentColor before resolving, which
 * ends the recursion. PaintOutlineRegion resolves through the same path and picks its pen mode
 * from the kind it gets back.
 */
#include "document/layout/PaintSettings.h"

#include "document/values/CSSValue.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/Node.h"
#include "document/tree/PresentationalStyle.h"
#include "foundation/settings/Preferences.h"
#include "platform/graphics/QuickDraw.h"

namespace {
bool sPrinting = false;
}

namespace PaintSettings {

bool IsPrinting() { return sPrinting; }
void SetPrinting(bool printing) { sPrinting = printing; }
bool PrintIgnoresColors() { return Preferences::sPrintIgnoreColors != 0; }
bool PrintIgnoresBackgroundColors() { return Preferences::sPrintIgnoreBGColors != 0; }
bool PrintIgnoresBackgroundImages() { return Preferences::sPrintIgnoreBGImage != 0; }

RGBColor TextColor(Node* node) {
    const LayoutProperties* style = node ? node->GetLayoutPropertiesIfAny() : nullptr;
    const CSS2Color* color = style ? style->GetColor() : nullptr;
    RGBColor out = Preferences::sHTMLTextCol;
    // A result that is not RGB, such as transparent or invert, also falls back to the preference,
    // so text has a solid colour in every case.
    if (color && color->keyword != kCSSValueCurrentColor && ResolveColor(node, *color, out) == kColorRGB) return out;
    return Preferences::sHTMLTextCol;
}

// `out` is written only when the result is kColorRGB; for the other kinds it keeps what the caller
// put there.
ColorKind ResolveColor(Node* node, const CSS2Color& color, RGBColor& out) {
    // The link codes take the page's own link colours (its body attributes), else the settings'.
    switch (color.keyword) {
        case 0: out = RGBColor{color.red, color.green, color.blue}; return kColorRGB;
        case kCSSValueTransparent: return kColorTransparent;
        case kCSSValueInvert: return kColorInvert;
        case kCSSValueLinkColor: out = PresentationalStyle::LinkColor(node); return kColorRGB;
        case kCSSValueVisitedLinkColor: out = PresentationalStyle::VisitedLinkColor(node); return kColorRGB;
        case kCSSValueActiveLinkColor: out = PresentationalStyle::ActiveLinkColor(node); return kColorRGB;
        case kCSSValueCurrentColor: out = TextColor(node); return kColorRGB;
        default: return kColorNone;
    }
}

RGBColor InvertColor() { return RGBColor{0x8888, 0x8888, 0x8888}; }

void PaintOutlineRegion(Node* node, const CSS2Color& color, RgnHandle region) {
    RGBColor rgb{0, 0, 0};
    const ColorKind kind = ResolveColor(node, color, rgb);
    // Printing without colours is tested first and so wins over invert. The kind is left alone, so
    // a transparent outline still paints nothing.
    if (IsPrinting() && PrintIgnoresColors()) {
        rgb = RGBColor{0, 0, 0};
        PenMode(patCopy);
    } else if (kind == kColorInvert || kind == kColorNone) {
        rgb = InvertColor();
        PenMode(patXor);
    } else {
        PenMode(patCopy);
    }
    if (kind != kColorTransparent) {
        RGBForeColor(&rgb);
        PaintRgn(region);
    }
    // A pen left in XOR mode would invert whatever is drawn next.
    PenMode(patCopy);
}

}  // namespace PaintSettings
