#pragma once

// NodeA: the a element: links and anchors. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeA : public NodeElement {
public:
    explicit NodeA(TreeDocument* document) : NodeElement(document, kTagA) {}
};
