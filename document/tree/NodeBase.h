#pragma once

// NodeBase: the base element: the document's base URL and target. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeBase : public NodeElement {
public:
    explicit NodeBase(TreeDocument* document) : NodeElement(document, kTagBase) {}
};
