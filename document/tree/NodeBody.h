#pragma once

// NodeBody: the body element. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeBody : public NodeElement {
public:
    explicit NodeBody(TreeDocument* document) : NodeElement(document, kTagBody) {}
};
