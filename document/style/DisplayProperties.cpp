/*
 * Defines the property groups' shared constant values and builds the groups that start from the
 * parent's style. Each constructor here asks ParentStyle for the parent's computed style and
 * copies values from it through the getters; the node's own rules play no part in this step.
 * Without a node or a parent the constructor returns early and the group keeps its members'
 * initial values.
 */
#include "document/style/DisplayProperties.h"

#include "document/style/LayoutProperties.h"
#include "document/tree/Node.h"

DisplayProperties::~DisplayProperties() = default;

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

// The parent's computed style, made when it has none yet; null without a parent. The font
// group follows the parent link, the others the parent for style purposes.
const LayoutProperties* ParentStyle(Node* node, bool realParent) {
    // Going through GetLayoutProperties means that building a child's group can cause the parent
    // to be styled first.
    if (!node) return nullptr;
    Node* parent = realParent ? node->GetRealParent() : node->GetParent();
    return parent ? parent->GetLayoutProperties() : nullptr;
}

}  // namespace

FontProperties::FontProperties(Node* node) {
    // Passing false selects GetParent; the four groups below pass true and follow GetRealParent,
    // so the two kinds can read different parents.
    const LayoutProperties* parent = ParentStyle(node, false);
    if (!parent) return;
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
    // Dereferenced without a test, so GetTextIndent must return a non-null pointer for a computed
    // style.
    textIndent = *parent->GetTextIndent();
    Set(letterSpacing, parent->GetLetterSpacing());
    Set(wordSpacing, parent->GetWordSpacing());
    stretch = parent->GetFontStretch();
    variant = parent->GetFontVariant();
    transform = parent->GetTextTransform();
    align = parent->GetTextAlign();
}

ListProperties::ListProperties(Node* node) {
    const LayoutProperties* parent = ParentStyle(node, true);
    if (!parent) return;
    type = parent->GetListStyleType();
    position = parent->GetListStylePosition();
    // With a null image the member keeps its initial value.
    if (const char* url = parent->GetListStyleImage()) image = url;
}

TableProperties::TableProperties(Node* node) {
    const LayoutProperties* parent = ParentStyle(node, true);
    if (!parent) return;
    collapse = parent->GetBorderCollapse();
    showEmptyCells = parent->GetShowEmptyCells();
    captionSide = parent->GetCaptionSide();
    // Both spacing getters must return non-null pointers, since the values are copied out here.
    spacingH = *parent->GetBorderSpacingH();
    spacingV = *parent->GetBorderSpacingV();
}

ContentProperties::ContentProperties(Node* node) {
    const LayoutProperties* parent = ParentStyle(node, true);
    if (!parent) return;
    // Only colour, direction, cursor, visibility and quotes come from the parent; the group's
    // vertical alignment, whose default is sVAlign, is not read from it.
    Set(color, parent->GetColor());
    ltr = parent->GetLTRDirection();
    cursor = parent->GetCursor();
    visibility = parent->GetVisibility();
    Set(quotes, parent->GetQuotes());
}
