/*
 * Builds, copies and compares the property groups of a computed style. The font, font feature,
 * list, table and content groups start from the parent's style, which ParentStyle finds, and keep
 * their header defaults when there is no parent. The copy constructors and SameValues serve
 * SharedGroup: styles with equal values can hold one group, and SharedGroup::Own copies it before
 * a write while others still hold it. Both must therefore cover a group's fields completely, or a
 * shared style would lose or confuse values.
 */
#include "document/tree/computed/DisplayProperties.h"

#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/Node.h"

DisplayProperties::~DisplayProperties() = default;

// The member initialisers in the header read these constants, so changing one alters what the
// matching field starts with in a new group.
const CSS2Unit BackgroundProperties::sPosX = {0, kCSSUnitPercent};
const CSS2Unit BackgroundProperties::sPosY = {0, kCSSUnitPercent};
const CSS2Unit BorderProperties::sWidthTop = {3, kCSSUnitPixels};
const CSS2Unit BorderProperties::sWidthLeft = {3, kCSSUnitPixels};
const CSS2Unit BorderProperties::sWidthBottom = {3, kCSSUnitPixels};
const CSS2Unit BorderProperties::sWidthRight = {3, kCSSUnitPixels};
const CSS2Unit OutlineProperties::sBorderWidth = {3, kCSSUnitPixels};
const CSS2Unit BoxProperties::sMarginTop = {0, kCSSUnitPixels};
const CSS2Unit BoxProperties::sMarginBottom = {0, kCSSUnitPixels};
const CSS2Unit BoxProperties::sMarginLeft = {0, kCSSUnitPixels};
const CSS2Unit BoxProperties::sMarginRight = {0, kCSSUnitPixels};
const CSS2Unit BoxProperties::sPaddingTop = {0, kCSSUnitPixels};
const CSS2Unit BoxProperties::sPaddingBottom = {0, kCSSUnitPixels};
const CSS2Unit BoxProperties::sPaddingLeft = {0, kCSSUnitPixels};
const CSS2Unit BoxProperties::sPaddingRight = {0, kCSSUnitPixels};
const CSS2Unit FontFeatureProperties::sTextIndent = {0, kCSSUnitPixels};
const CSS2Unit TableProperties::sSpacingH = {0, kCSSUnitPixels};
const CSS2Unit TableProperties::sSpacingV = {0, kCSSUnitPixels};
const CSS2Length ContentProperties::sVAlign = {kCSSValueBaseline, 0, kCSSUnitPixels};

namespace {

// Values and optional values by their fields; lists by their entries.
template <typename Value>
bool Same(const Value& a, const Value& b) {
    // For optionals, two empty ones are equal and an empty one differs from any value, so an auto
    // margin (empty) is not the same as one of 0 px.
    return a == b;
}

template <typename List>
bool Same(const std::unique_ptr<List>& a, const std::unique_ptr<List>& b) {
    // This overload is the more specialised, so it is chosen for lists held by pointer. It
    // compares contents; the general one would compare addresses and find two equal lists
    // different. Two null pointers are equal, a null and an empty list are not.
    return a ? b && *a == *b : !b;
}

template <typename List>
std::unique_ptr<List> Copy(const std::unique_ptr<List>& list) {
    // Makes a separate list, so each group owns and frees its own; null stays null.
    return list ? std::make_unique<List>(*list) : nullptr;
}

// The parent's computed style, made when it has none yet; null without a parent. The font
// group follows the parent link, the others the parent for style purposes.
const LayoutProperties* ParentStyle(Node* node, bool realParent) {
    if (!node) return nullptr;
    Node* parent = realParent ? node->GetRealParent() : node->GetParent();
    return parent ? parent->GetLayoutProperties() : nullptr;
}

}  // namespace

// Written out because the unique_ptr lists rule out a default copy. The base copy constructor
// ignores its argument, so the copy starts with a holder count of 1, not the original's. A field
// added to the class must be added here and in SameValues.
BorderProperties::BorderProperties(const BorderProperties& other)
    : DisplayProperties(other),
      colorTop(other.colorTop),
      colorLeft(other.colorLeft),
      colorBottom(other.colorBottom),
      colorRight(other.colorRight),
      colorsTop(Copy(other.colorsTop)),
      colorsLeft(Copy(other.colorsLeft)),
      colorsBottom(Copy(other.colorsBottom)),
      colorsRight(Copy(other.colorsRight)),
      styleTop(other.styleTop),
      styleLeft(other.styleLeft),
      styleBottom(other.styleBottom),
      styleRight(other.styleRight),
      widthTop(other.widthTop),
      widthLeft(other.widthLeft),
      widthBottom(other.widthBottom),
      widthRight(other.widthRight) {}

bool BorderProperties::SameValues(const BorderProperties& o) const {
    return colorTop == o.colorTop && colorLeft == o.colorLeft && colorBottom == o.colorBottom &&
           colorRight == o.colorRight && Same(colorsTop, o.colorsTop) && Same(colorsLeft, o.colorsLeft) &&
           Same(colorsBottom, o.colorsBottom) && Same(colorsRight, o.colorsRight) && styleTop == o.styleTop &&
           styleLeft == o.styleLeft && styleBottom == o.styleBottom && styleRight == o.styleRight &&
           Same(widthTop, o.widthTop) && Same(widthLeft, o.widthLeft) && Same(widthBottom, o.widthBottom) &&
           Same(widthRight, o.widthRight);
}

// Padding is compared as plain units, but margins and sizes as optionals, where being unset is a
// value of its own.
bool BoxProperties::SameValues(const BoxProperties& o) const {
    return Same(marginTop, o.marginTop) && Same(marginBottom, o.marginBottom) && Same(marginLeft, o.marginLeft) &&
           Same(marginRight, o.marginRight) && Same(paddingTop, o.paddingTop) && Same(paddingBottom, o.paddingBottom) &&
           Same(paddingLeft, o.paddingLeft) && Same(paddingRight, o.paddingRight) && Same(minHeight, o.minHeight) &&
           Same(minWidth, o.minWidth) && Same(maxHeight, o.maxHeight) && Same(maxWidth, o.maxWidth) &&
           Same(height, o.height) && Same(width, o.width);
}

// Takes its values from GetParent, unlike the other four groups that copy from a parent, which use
// GetRealParent. The decoration is not copied and stays 0.
FontProperties::FontProperties(Node* node) {
    const LayoutProperties* parent = ParentStyle(node, false);
    if (!parent) return;
    // Set copies the record behind the pointer, or empties the field when the getter returns null,
    // so nothing here points into the parent's style.
    Set(lineHeight, parent->GetLineHeight());
    Set(family, parent->GetFontFamily());
    Set(size, parent->GetFontSize());
    Set(shadow, parent->GetTextShadow());
    style = parent->GetFontStyle();
    weight = parent->GetFontWeight();
    whiteSpace = parent->GetWhiteSpace(true);
}

FontFeatureProperties::FontFeatureProperties(Node* node) {
    const LayoutProperties* parent = ParentStyle(node, true);
    if (!parent) return;
    // The indent is a plain unit with no empty state, so the getter's result is dereferenced
    // unchecked and must not be null; the spacings below may be.
    textIndent = *parent->GetTextIndent();
    Set(letterSpacing, parent->GetLetterSpacing());
    Set(wordSpacing, parent->GetWordSpacing());
    stretch = parent->GetFontStretch();
    variant = parent->GetFontVariant();
    transform = parent->GetTextTransform();
    align = parent->GetTextAlign();
}

bool FontFeatureProperties::SameValues(const FontFeatureProperties& o) const {
    return Same(textIndent, o.textIndent) && Same(letterSpacing, o.letterSpacing) && Same(wordSpacing, o.wordSpacing) &&
           stretch == o.stretch && variant == o.variant && transform == o.transform && align == o.align;
}

// The marker offset is not taken from the parent and stays unset.
ListProperties::ListProperties(Node* node) {
    const LayoutProperties* parent = ParentStyle(node, true);
    if (!parent) return;
    type = parent->GetListStyleType();
    position = parent->GetListStylePosition();
    // A null URL leaves the image unset; assigning null to the string would be undefined.
    if (const char* url = parent->GetListStyleImage()) image = url;
}

// The fixed layout flag is not taken from the parent and stays false.
TableProperties::TableProperties(Node* node) {
    const LayoutProperties* parent = ParentStyle(node, true);
    if (!parent) return;
    collapse = parent->GetBorderCollapse();
    showEmptyCells = parent->GetShowEmptyCells();
    captionSide = parent->GetCaptionSide();
    // Both spacings are dereferenced unchecked, so these getters must return a record.
    spacingH = *parent->GetBorderSpacingH();
    spacingV = *parent->GetBorderSpacingV();
}

// Copies colour, direction, cursor, visibility and quotes only. Vertical alignment, clip,
// overflow, bidi mode, generated content and counters keep their defaults, so a child does not
// start with its parent's.
ContentProperties::ContentProperties(Node* node) {
    const LayoutProperties* parent = ParentStyle(node, true);
    if (!parent) return;
    Set(color, parent->GetColor());
    ltr = parent->GetLTRDirection();
    cursor = parent->GetCursor();
    visibility = parent->GetVisibility();
    Set(quotes, parent->GetQuotes());
}

// The four lists are duplicated through Copy, so writing to the new group cannot change one that
// other styles still hold.
ContentProperties::ContentProperties(const ContentProperties& other)
    : DisplayProperties(other),
      color(other.color),
      vAlign(other.vAlign),
      clip(other.clip),
      ltr(other.ltr),
      cursor(other.cursor),
      overflow(other.overflow),
      unicodeBidi(other.unicodeBidi),
      visibility(other.visibility),
      quotes(Copy(other.quotes)),
      content(Copy(other.content)),
      counterReset(Copy(other.counterReset)),
      counterIncrement(Copy(other.counterIncrement)) {}

// Generated content and counters are set on few elements: a group with any is never taken
// for another's.
bool ContentProperties::SameValues(const ContentProperties& o) const {
    // The test is for a list being present, not for its contents: two groups with identical
    // counter resets compare as different, and so does such a group with itself.
    if (content || o.content || counterReset || o.counterReset || counterIncrement || o.counterIncrement) return false;
    return color == o.color && Same(vAlign, o.vAlign) && Same(clip, o.clip) && ltr == o.ltr && cursor == o.cursor &&
           overflow == o.overflow && unicodeBidi == o.unicodeBidi && visibility == o.visibility &&
           Same(quotes, o.quotes);
}
