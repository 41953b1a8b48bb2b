#pragma once

// NodeTableCol: the col and colgroup elements. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeTableCol : public NodeElement {
public:
    NodeTableCol(TreeDocument* document, int16_t tag) : NodeElement(document, tag) {}
};
