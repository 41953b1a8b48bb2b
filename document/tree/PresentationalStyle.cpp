/*
 * Carries presentational attributes over to a computed style in two steps: the readers fetch one
 * attribute in a typed form, and the appliers call a style setter only when that read succeeds. An
 * absent or unreadable attribute therefore leaves the style as it was. Colours, font sizes and
 * settings are looked up through the node's document first and through the static Preferences
 * records last. Nothing is kept between calls, but the order of setters within an applier matters
 * where two attributes write the same property.
 */
#include "document/tree/PresentationalStyle.h"

#include "document/tree/CascadeSettings.h"
#include "document/values/CSSIdentifiers.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/ElementDocument.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/settings/Preferences.h"

namespace PresentationalStyle {

// The static record answers only when the node's tree document gives no cascade settings and no
// process default has been set.
const PrefsDisplay& DisplayPrefs(Node* node) {
    if (CascadeSettings* document = GetCascadeSettings(node)) return document->GetDisplayPrefs();
    return Preferences::sDisplay;
}

const PrefsCompatibility& CompatibilityPrefs(Node* node) {
    if (CascadeSettings* document = GetCascadeSettings(node)) return document->GetCompatibilityPrefs();
    return Preferences::sCompatibility;
}

bool AuthorColorsAllowed(Node* node) { return DisplayPrefs(node).mUsePageColors != 0; }

RGBColor TextColor(Node* node) {
    if (ElementDocument* document = ElementDocumentOf(node)) return document->GetTextColor();
    return Preferences::sHTMLTextCol;
}

RGBColor LinkColor(Node* node) {
    if (ElementDocument* document = ElementDocumentOf(node)) return document->GetLinkColor();
    return Preferences::sHTMLLinkCol;
}

RGBColor VisitedLinkColor(Node* node) {
    if (ElementDocument* document = ElementDocumentOf(node)) return document->GetVisitedLinkColor();
    return Preferences::sHTMLVLinkCol;
}

RGBColor ActiveLinkColor(Node* node) {
    if (ElementDocument* document = ElementDocumentOf(node)) return document->GetActiveLinkColor();
    return Preferences::sHTMLALinkCol;
}

// Tries three sources in turn: the page document, the cascade settings (narrowed to 16 bits), then
// the preferences.
int16_t BaseFontSize(Node* node) {
    if (ElementDocument* document = ElementDocumentOf(node)) return document->GetBaseFontSize();
    if (CascadeSettings* document = GetCascadeSettings(node)) return int16_t(document->GetFontSize());
    return int16_t(Preferences::sFontSize);
}

// Skips the cascade settings, unlike BaseFontSize. Without a page document, settings of 14 and a
// preference of 12 give a base size of 14 but a default size of 12.
int16_t DefaultFontSize(Node* node) {
    if (ElementDocument* document = ElementDocumentOf(node)) return document->GetDefaultFontSize();
    return int16_t(Preferences::sFontSize);
}

CSS2Unit Pixels(float value) { return CSS2Unit{value, kCSSUnitPixels}; }
CSS2Unit Ems(float value) { return CSS2Unit{value, kCSSUnitEm}; }

CSS2Color ColorOf(const RGBColor& rgb) {
    CSS2Color color;
    color.red = rgb.red;
    color.green = rgb.green;
    color.blue = rgb.blue;
    return color;
}

// The type of `out` picks the GetValue overload, here and in the two readers below. Use `out` only
// after a true result.
bool ReadLength(Node* element, int16_t attribute, CSS2Unit& out) {
    NodeAttr* a = element->GetAttribute(attribute);
    return a && a->GetValue(out);
}

bool ReadColor(Node* element, int16_t attribute, CSS2Color& out) {
    NodeAttr* a = element->GetAttribute(attribute);
    return a && a->GetValue(out);
}

bool ReadNumber(Node* element, int16_t attribute, long& out) {
    NodeAttr* a = element->GetAttribute(attribute);
    return a && a->GetValue(out);
}

int16_t ReadValueID(Node* element, int16_t attribute) {
    NodeAttr* a = element->GetAttribute(attribute);
    return a ? a->GetValueID() : 0;
}

void SetAllBorders(LayoutProperties* style, int16_t borderStyle, const CSS2Unit& width, const CSS2Color& color) {
    style->SetBorderStyleTop(borderStyle);
    style->SetBorderStyleLeft(borderStyle);
    style->SetBorderStyleBottom(borderStyle);
    style->SetBorderStyleRight(borderStyle);
    style->SetBorderWidthTop(&width);
    style->SetBorderWidthLeft(&width);
    style->SetBorderWidthBottom(&width);
    style->SetBorderWidthRight(&width);
    style->SetBorderColorTop(&color);
    style->SetBorderColorLeft(&color);
    style->SetBorderColorBottom(&color);
    style->SetBorderColorRight(&color);
}

void SetAllPadding(LayoutProperties* style, const CSS2Unit& padding) {
    style->SetPaddingTop(&padding);
    style->SetPaddingLeft(&padding);
    style->SetPaddingBottom(&padding);
    style->SetPaddingRight(&padding);
}

// The flags let a caller leave a dimension out even when its attribute is present; table rows, for
// instance, take height but not width.
void ApplyWidthAndHeight(Node* element, LayoutProperties* style, bool width, bool height) {
    CSS2Unit length;
    if (width && ReadLength(element, kAttrWidth, length)) style->SetWidth(&length);
    if (height && ReadLength(element, kAttrHeight, length)) style->SetHeight(&length);
}

void ApplyBackground(Node* element, LayoutProperties* style) {
    if (NodeAttr* background = element->GetAttribute(int16_t(kAttrBackground))) {
        const char* url = nullptr;
        // An empty address counts as no image, so a background set earlier stays.
        if (background->GetValue(&url, nullptr, true, nullptr) && url && *url) style->SetBackgroundImage(url);
    }
    CSS2Color color;
    // Only the colour depends on the author colours setting; the image above is applied either
    // way.
    if (AuthorColorsAllowed(element) && ReadColor(element, kAttrBgcolor, color)) style->SetBackgroundColor(&color);
    if (ReadValueID(element, kAttrBgproperties) == kValueFixed) style->SetBackgroundScrolling(false);
}

void SetVerticalAlign(LayoutProperties* style, int32_t keyword) {
    CSS2Length align;
    align.keyword = keyword;
    style->SetVAlign(&align);
}

// The vertical alignment an align or valign value names (0: none); only valign takes center
// and middle as vertical.
int32_t VerticalKeyword(int32_t value, bool centerIsVertical) {
    switch (value) {
        case kValueBaseline: return kCSSValueBaseline;
        case kValueBottom: return kCSSValueBottom;
        case kValueTop: return kCSSValueTop;
        case kValueCenter:
        case kValueMiddle: return centerIsVertical ? kCSSValueMiddle : 0;
        default: return 0;
    }
}

// The text alignment an align value names (0: none).
int32_t HorizontalKeyword(int32_t value) {
    switch (value) {
        case kValueCenter:
        case kValueMiddle: return kCSSValueTolmCenter;
        case kValueJustify: return kCSSValueTolmJustify;
        case kValueLeft: return kCSSValueTolmLeft;
        case kValueRight: return kCSSValueTolmRight;
        default: return 0;
    }
}

// Both attributes can name a vertical alignment, so valign is handled last and wins: align=top
// with valign=middle ends as middle, with textAlignSet false. For align=center with valign=bottom
// both flags become true.
void ApplyCellAlignment(Node* element, LayoutProperties* style, bool& textAlignSet, bool& verticalAlignSet) {
    textAlignSet = false;
    verticalAlignSet = false;
    const int32_t align = ReadValueID(element, kAttrAlign);
    // Passing false keeps center and middle out of the vertical reading, so they fall through to
    // the text alignment below.
    if (const int32_t vertical = VerticalKeyword(align, false)) {
        SetVerticalAlign(style, vertical);
        verticalAlignSet = true;
    } else if (const int32_t horizontal = HorizontalKeyword(align)) {
        style->SetTextAlign(horizontal);
        textAlignSet = true;
    }
    if (const int32_t vertical = VerticalKeyword(ReadValueID(element, kAttrValign), true)) {
        SetVerticalAlign(style, vertical);
        verticalAlignSet = true;
    }
}

}  // namespace PresentationalStyle
