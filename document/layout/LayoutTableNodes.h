#pragma once

// What the table boxes read of the node tree and of computed styles: display kinds,
// visibility, styles, cell boxes, sizes in table units and a cell's edges. Shared by the
// table's files (LayoutTable*.cpp) and nothing else.

#include "document/layout/LayoutNodes.h"
#include "document/layout/LayoutTable.h"
#include "document/values/CSSIdentifiers.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/Node.h"
#include "document/tree/PresentationalStyle.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace TableNodes {

inline int16_t DisplayOf(Node* node) { return node ? node->GetDisplayComputedType() : int16_t(0); }

inline bool Visible(Node* node) { return node && node->IsElement() && !node->IsHidden(); }

inline bool IsRowGroup(int16_t display) {
    return display == kCSSValueTableRowGroup || display == kCSSValueTableHeaderGroup ||
           display == kCSSValueTableFooterGroup;
}

inline bool IsTableDisplay(int16_t display) { return display == kCSSValueTable || display == kCSSValueInlineTable; }

using LayoutNodes::StyleOf;

inline LayoutTableCell* CellBox(Node* node) {
    LayoutObject* box = LayoutObject::Of(node);
    return box && (box->IsTableCell() || box->IsTableCaption()) ? static_cast<LayoutTableCell*>(box) : nullptr;
}

inline int32_t Saturate(int64_t value) {
    return int32_t(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

inline const PrefsCompatibility& Compatibility(Node* node) { return PresentationalStyle::CompatibilityPrefs(node); }

// A style width or height in table units: pixels (ems turned into pixels), percent, or auto.
void ToTableUnit(LayoutObject* box, const CSS2Unit* value, float& outValue, uint32_t& outUnit);

// A cell's padding and, when drawn, borders across its width or height, from its style (the
// box's own edges are those of its last layout).
int32_t CellEdges(const LayoutObject* cell, bool vertical, bool borders);

}  // namespace TableNodes
