#pragma once

// NodeLabel: the label element. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeLabel : public NodeElement {
public:
    explicit NodeLabel(TreeDocument* document) : NodeElement(document, kTagLabel) {}
};
