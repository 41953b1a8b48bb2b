#pragma once

// NodeMeta: the meta element. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeMeta : public NodeElement {
public:
    explicit NodeMeta(TreeDocument* document) : NodeElement(document, kTagMeta) {}
};
