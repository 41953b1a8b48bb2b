#pragma once

// Small things several layout files ask of a node, defined once: the library is compiled
// several files to a unit, where two private copies of one helper would clash.

#include "document/style/LayoutProperties.h"
#include "document/tree/Node.h"
#include "platform/toolbox/Types.h"

namespace LayoutNodes {

constexpr UniChar kNoBreakSpace = 0x00A0;

inline const LayoutProperties* StyleOf(Node* node) { return node ? node->GetLayoutPropertiesIfAny() : nullptr; }

}  // namespace LayoutNodes
