#pragma once

// NodeTableCaption: the caption element of a table. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeTableCaption : public NodeElement {
public:
    explicit NodeTableCaption(TreeDocument* document) : NodeElement(document, kTagCaption) {}
};
