#pragma once

// NodeBlock: the plain block elements center, div and p. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeBlock : public NodeElement {
public:
    NodeBlock(TreeDocument* document, int16_t tag) : NodeElement(document, tag) {}
};
