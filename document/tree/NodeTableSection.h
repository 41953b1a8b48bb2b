#pragma once

// NodeTableSection: the row groups tbody, thead and tfoot, and the tr element. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeTableSection : public NodeElement {
public:
    NodeTableSection(TreeDocument* document, int16_t tag) : NodeElement(document, tag) {}
};
