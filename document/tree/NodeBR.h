#pragma once

// NodeBR: the br element. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeBR : public NodeElement {
public:
    explicit NodeBR(TreeDocument* document) : NodeElement(document, kTagBr) {}
};
