#pragma once

// What the text layout object's files share (TextLayoutObject.cpp, TextLayoutLines.cpp,
// TextLayoutLineHeights.cpp): rounding, the inline boxes that stand in a line as objects, and
// how a text style takes a node's text properties.

#include "document/layout/LayoutNodes.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/style/StyleObject.h"
#include "document/tree/Node.h"
#include "platform/toolbox/Types.h"

#include <cmath>
#include <cstdint>

namespace TextLayoutSteps {

using LayoutNodes::kNoBreakSpace;
using LayoutNodes::StyleOf;

inline int32_t RoundPixels(double v) { return int32_t(std::lround(v)); }

inline bool IsObjectNode(Node* node) {
    if (!node || !node->IsElement()) return false;
    if (node->IsReplaced()) return true;
    if (node->IsInlineContainer()) return false;
    return node->IsInlineBlock() || node->IsInlineTable();
}

// Copies one text property of `props` into a text style; pixel lengths are taken at `level`.
void CopyTextProperty(StyleBit bit, const LayoutProperties& props, Node* level, StyleObject* style);

// A page's size below a point draws nothing; a text style's size 0 would be the default.
void SetTextSize(StyleObject* style, float size);

// A pseudo-element style made for a run keeps what the run's own style was made for: small
// capitals stay at 4/5 of the size, word-spaced spaces keep the word spacing.
void FollowCompanion(StyleObject* style, const StyleObject* run);

}  // namespace TextLayoutSteps
