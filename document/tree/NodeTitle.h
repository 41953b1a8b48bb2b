#pragma once

// NodeTitle: the title element. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeTitle : public NodeElement {
public:
    explicit NodeTitle(TreeDocument* document) : NodeElement(document, kTagTitle) {}
};
