#pragma once

// What painting reads besides the tree: whether the page is being printed (the print
// settings then drop background colours or images, or turn everything black), and how the
// colour codes of the style system become RGB colours.

#include "document/tree/Forward.h"
#include "platform/graphics/Region.h"
#include "platform/toolbox/Types.h"

namespace PaintSettings {

// Set around a print job by whoever prints; off otherwise.
bool IsPrinting();
void SetPrinting(bool printing);
bool PrintIgnoresColors();
bool PrintIgnoresBackgroundColors();
bool PrintIgnoresBackgroundImages();

enum ColorKind { kColorRGB, kColorTransparent, kColorInvert, kColorNone };
// The colour a CSS colour stands for: RGB values as they are, the document's link colours
// for the three link codes, the node's text colour for currentColor. kColorNone for a value
// without a colour (unset), kColorInvert for invert, kColorTransparent for transparent.
ColorKind ResolveColor(Node* node, const CSS2Color& color, RGBColor& out);
// The node's computed text colour (the document's default text colour without one).
RGBColor TextColor(Node* node);
// The shade the invert colour draws with, in the XOR pen mode.
RGBColor InvertColor();
// Fills a region in an outline's colour: invert and no colour in the invert shade with the XOR
// pen, black when printing without colours, nothing for transparent. The pen is left in copy mode.
void PaintOutlineRegion(Node* node, const CSS2Color& color, RgnHandle region);

}  // namespace PaintSettings
