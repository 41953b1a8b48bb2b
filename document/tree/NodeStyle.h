#pragma once

// NodeStyle: the style element. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeStyle : public NodeElement {
public:
    explicit NodeStyle(TreeDocument* document) : NodeElement(document, kTagStyle) {}
};
