#pragma once

// PresentationalStyle: what the element classes share when they turn presentational attributes
// into computed style: the display settings of the element's document, the document's colours
// and font sizes (the settings' own when the element has no page document), and the readers
// for the attributes several elements take alike (lengths, colours, backgrounds, alignment).

#include "document/values/CSS2Values.h"
#include "document/tree/Forward.h"
#include "platform/toolbox/Types.h"

#include <cstdint>

struct PrefsCompatibility;
struct PrefsDisplay;

namespace PresentationalStyle {

const PrefsDisplay& DisplayPrefs(Node* node);
const PrefsCompatibility& CompatibilityPrefs(Node* node);
bool AuthorColorsAllowed(Node* node);

RGBColor TextColor(Node* node);
RGBColor LinkColor(Node* node);
RGBColor VisitedLinkColor(Node* node);
RGBColor ActiveLinkColor(Node* node);
int16_t BaseFontSize(Node* node);
int16_t DefaultFontSize(Node* node);

CSS2Unit Pixels(float value);
CSS2Unit Ems(float value);
CSS2Color ColorOf(const RGBColor& rgb);

// The attribute as a length (pixels or percent) / colour; false when absent or unreadable.
bool ReadLength(Node* element, int16_t attribute, CSS2Unit& out);
bool ReadColor(Node* element, int16_t attribute, CSS2Color& out);
bool ReadNumber(Node* element, int16_t attribute, long& out);
// The attribute's keyword id (HTMLAttributeValues); 0 when absent or not a keyword.
int16_t ReadValueID(Node* element, int16_t attribute);

// width and height as lengths.
void ApplyWidthAndHeight(Node* element, LayoutProperties* style, bool width = true, bool height = true);
// background (image), bgcolor (with author colours) and bgproperties=fixed.
void ApplyBackground(Node* element, LayoutProperties* style);
// align and valign of table rows, sections, columns and cells: returns whether each was set.
void ApplyCellAlignment(Node* element, LayoutProperties* style, bool& textAlignSet, bool& verticalAlignSet);
void SetVerticalAlign(LayoutProperties* style, int32_t keyword);
// The same border (style keyword, width, colour) on all four sides.
void SetAllBorders(LayoutProperties* style, int16_t borderStyle, const CSS2Unit& width, const CSS2Color& color);
// The same padding on all four sides.
void SetAllPadding(LayoutProperties* style, const CSS2Unit& padding);

}  // namespace PresentationalStyle
