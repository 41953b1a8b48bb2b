#pragma once

// NodeTableCell: the td and th elements. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeTableCell : public NodeElement {
public:
    NodeTableCell(TreeDocument* document, int16_t tag) : NodeElement(document, tag) {}
};
