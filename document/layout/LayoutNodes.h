#pragma once

// Small helpers several layout files share (a node's style, whether it clips its overflow, the
// no-break space, margin and border-box arithmetic), defined once: the library is compiled
// several files to a unit, where two private copies of one helper would clash.

#include "document/layout/LayoutObject.h"
#include "document/values/CSSIdentifiers.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/Node.h"
#include "platform/toolbox/Types.h"

namespace LayoutNodes {

constexpr UniChar kNoBreakSpace = 0x00A0;

inline const LayoutProperties* StyleOf(Node* node) { return node ? node->GetLayoutPropertiesIfAny() : nullptr; }

inline int32_t Collapsed(int32_t positive, int32_t negative) { return positive - negative; }

inline bool ClipsOverflow(const LayoutProperties* style) { return style && style->GetOverflow() != kCSSValueVisible; }

inline bool ClipsOverflow(Node* node) {
    const LayoutProperties* style = node->GetLayoutPropertiesIfAny();
    return style && style->GetOverflow() != kCSSValueVisible;
}

// The border-box bottom of a box.
inline int32_t BorderBottom(const LayoutObject* box) { return box->GetBottom() - box->GetMarginBottom(); }

}  // namespace LayoutNodes
