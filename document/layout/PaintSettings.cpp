#include "document/layout/PaintSettings.h"

#include "document/style/CSSValue.h"
#include "document/style/LayoutProperties.h"
#include "document/tree/Node.h"
#include "foundation/settings/Preferences.h"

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
    if (color && color->keyword != kCSSValueCurrentColor && ResolveColor(node, *color, out) == kColorRGB) return out;
    return Preferences::sHTMLTextCol;
}

ColorKind ResolveColor(Node* node, const CSS2Color& color, RGBColor& out) {
    // FIXME: the page's own link colours (body attributes) once the page document lends them.
    switch (color.keyword) {
    case 0: out = RGBColor{color.red, color.green, color.blue}; return kColorRGB;
    case kCSSValueTransparent: return kColorTransparent;
    case kCSSValueInvert: return kColorInvert;
    case kCSSValueLinkColor: out = Preferences::sHTMLLinkCol; return kColorRGB;
    case kCSSValueVisitedLinkColor: out = Preferences::sHTMLVLinkCol; return kColorRGB;
    case kCSSValueActiveLinkColor: out = Preferences::sHTMLALinkCol; return kColorRGB;
    case kCSSValueCurrentColor: out = TextColor(node); return kColorRGB;
    default: return kColorNone;
    }
}

RGBColor InvertColor() { return RGBColor{0x8888, 0x8888, 0x8888}; }

}  // namespace PaintSettings
