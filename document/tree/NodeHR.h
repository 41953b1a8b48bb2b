#pragma once

// NodeHR: the hr element. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeHR : public NodeElement {
public:
    explicit NodeHR(TreeDocument* document) : NodeElement(document, kTagHr) {}
};
